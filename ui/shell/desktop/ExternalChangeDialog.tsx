import { useEffect, useState } from 'react';
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import { reloadExternalChange } from './collabText';
import { fileWatcherService, type ExternalChange } from './fileWatcherService';

/** Asks whether to reload an open document that another program changed on disk. */
export function ExternalChangeDialog() {
  const [change, setChange] = useState<ExternalChange | null>(null);
  useEffect(() => fileWatcherService.onExternalChange(setChange), []);

  const reload = async () => {
    if (!change) return;
    setChange(null);
    await reloadExternalChange(change);
  };

  return (
    <AlertDialog.Root open={change !== null}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="dialog-overlay" />
        <AlertDialog.Content className="dialog-content">
          <AlertDialog.Title className="dialog-title">External file changed</AlertDialog.Title>
          <AlertDialog.Description className="dialog-text">
            The file <strong>{change?.filePath}</strong> was modified outside the app.
            {change && change.count > 1 ? ` (${change.count} changes)` : ''}
          </AlertDialog.Description>
          <p className="dialog-text">The reload will replace the current in-editor content.</p>
          <div className="dialog-actions">
            <AlertDialog.Cancel className="btn btn-secondary" onClick={() => setChange(null)}>
              Ignore
            </AlertDialog.Cancel>
            <AlertDialog.Action className="btn btn-primary" onClick={reload}>
              Reload file
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
