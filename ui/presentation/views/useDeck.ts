import { createContext, useContext, useEffect, useState } from 'react';
import { useParams } from 'react-router-dom';
import { workspaceService } from '../../data/workspace-service';
import { loadDeck, type DeckDocuments, type LoadedDeck } from '../store/deckStore';

/** Which deck a route names: a workspace document's, or a stand-alone one. */
export interface DeckRoute {
  id: string | undefined;
  onDocument: boolean;
  editorPath: string;
  presenterPath: string;
}

export function useDeckRoute(): DeckRoute {
  const params = useParams();
  const onDocument = params.id !== undefined;
  const id = params.id ?? params.presentationId;
  const encoded = encodeURIComponent(id ?? '');
  return {
    id,
    onDocument,
    editorPath: onDocument ? `/workspace/doc/${encoded}/slides` : `/presentation/${encoded}/edit`,
    presenterPath: onDocument ? `/workspace/doc/${encoded}/present` : `/presentation/${encoded}/present`,
  };
}

/** The document operations decks are read from and written to; tests give their own. */
export const DeckDocumentsContext = createContext<DeckDocuments | null>(workspaceService);

export function useDeckDocuments(): DeckDocuments | null {
  return useContext(DeckDocumentsContext);
}

export type DeckState = { status: 'loading' } | { status: 'failed'; error: string } | { status: 'ready'; loaded: LoadedDeck };

export function useLoadedDeck(id: string | undefined): DeckState {
  const documents = useDeckDocuments();
  const [state, setState] = useState<DeckState>({ status: 'loading' });
  useEffect(() => {
    let current = true;
    setState({ status: 'loading' });
    if (!id) {
      setState({ status: 'failed', error: 'No presentation ID or session found' });
      return;
    }
    loadDeck(id, { documents }).then(
      (outcome) => {
        if (!current) return;
        setState(outcome.ok ? { status: 'ready', loaded: outcome.loaded } : { status: 'failed', error: outcome.error });
      },
      (error: unknown) => {
        if (current) setState({ status: 'failed', error: (error as Error)?.message || 'Presentation not found' });
      },
    );
    return () => {
      current = false;
    };
  }, [id, documents]);
  return state;
}
