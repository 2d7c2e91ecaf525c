import { Suspense, lazy } from 'react';
import type { EditorPageProps } from './EditorPage';

// The editor and its schema load with the first open document, not with the first screen.
const EditorPage = lazy(() => import('./EditorPage'));

export function LazyEditorPage(props: EditorPageProps) {
  return (
    <Suspense
      fallback={
        <div className="editor-page editor-page--loading" role="status">
          <p>Loading document...</p>
        </div>
      }
    >
      <EditorPage {...props} />
    </Suspense>
  );
}
