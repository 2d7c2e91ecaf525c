import { useMemo } from 'react';
import { useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { documentTitle, templateLibrary } from '../../editor/templates/library';
import { useLibrary } from '../library/library';
import { documentPath } from './homeModel';
import type { TemplateSlot } from './WorkspaceHome';

const HOME_CARDS = 9;

/** The featured collections that hold Markdown templates: the home page offers them as filters. */
export function homeCollections(): { id: string; name: string; icon: string }[] {
  const templates = templateLibrary();
  return templates
    .featuredCollections()
    .filter((c) => templates.byCollection(c.id).some((t) => t.type === 'markdown'))
    .map(({ id, name, icon }) => ({ id, name, icon }));
}

/**
 * The home page's template cards, each creating and opening a document: the catalogue's first
 * Markdown templates, or a chosen collection's Markdown templates.
 */
export function useTemplateCards(collection: string | null = null): TemplateSlot[] {
  const library = useLibrary();
  const navigate = useNavigate();
  return useMemo(() => {
    const templates = templateLibrary();
    const shown = collection ? templates.byCollection(collection).filter((t) => t.type === 'markdown') : templates.byType('markdown').slice(0, HOME_CARDS);
    return shown.map((template) => ({
        id: template.id,
        name: template.name,
        icon: template.icon,
        description: template.description,
        use: () => {
          const title = documentTitle(template.name, template.name);
          library.createDocument('markdown', title, templates.contentOf(template), null).then(
            (created) => {
              templates.trackUsage(template.id);
              navigate(documentPath({ id: created.id, type: 'markdown' }));
            },
            (error: unknown) => {
              console.error('Failed to create document:', error);
              toast.error(error instanceof Error && error.message ? error.message : 'Failed to create document');
            },
          );
        },
      }));
  }, [library, navigate, collection]);
}
