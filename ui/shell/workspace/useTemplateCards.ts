import { useMemo } from 'react';
import { useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { documentTitle, templateLibrary } from '../../editor/templates/library';
import { useLibrary } from '../library/library';
import { documentPath } from './homeModel';
import type { TemplateSlot } from './WorkspaceHome';

const HOME_CARDS = 9;

/** The home page's template cards: the catalogue's first Markdown templates, each creating and opening a document. */
export function useTemplateCards(): TemplateSlot[] {
  const library = useLibrary();
  const navigate = useNavigate();
  return useMemo(() => {
    const templates = templateLibrary();
    return templates
      .byType('markdown')
      .slice(0, HOME_CARDS)
      .map((template) => ({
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
  }, [library, navigate]);
}
