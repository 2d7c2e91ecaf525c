import { useEffect, useState } from 'react';
import { Link, useNavigate, useParams } from 'react-router-dom';
import * as AlertDialog from '@radix-ui/react-alert-dialog';
import { ArrowLeft, FolderSearch, Trash2 } from 'lucide-react';
import { toast } from 'sonner';
import { StatePanel } from '../components/StatePanel';
import { useLibrary } from '../library/library';
import { WorkspaceMembersSection } from '../sharing/WorkspaceMembersSection';

const ICONS = ['📝', '📁', '💼', '📚', '🧠', '🚀', '🎨', '🔬', '💡', '🏠'];

export default function WorkspaceSettingsPage() {
  const { workspaceId } = useParams();
  const library = useLibrary();
  const navigate = useNavigate();
  const workspace = library.workspace && library.workspace.id === workspaceId ? library.workspace : null;
  const [name, setName] = useState(workspace?.name ?? '');
  const [icon, setIcon] = useState(workspace?.icon ?? '📁');
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (workspace) {
      setName(workspace.name);
      setIcon(workspace.icon);
    }
  }, [workspace]);

  if (!workspace) {
    return (
      <StatePanel
        icon={<FolderSearch />}
        title="Workspace not found"
        text={library.error ?? 'This workspace does not exist on this device.'}
        actions={
          <Link to="/workspace" className="btn btn-primary">
            Back to Workspace
          </Link>
        }
      />
    );
  }

  const folders = library.folders.length;
  const documents = library.documents.length;
  const dirty = name.trim() !== workspace.name || icon !== workspace.icon;

  const save = async () => {
    if (!name.trim()) {
      toast.error('Workspace name is required');
      return;
    }
    setSaving(true);
    try {
      await library.updateWorkspace(workspace.id, { name: name.trim(), icon });
      toast.success('Workspace updated');
    } catch (error) {
      toast.error(error instanceof Error ? error.message : 'Failed to update workspace');
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    try {
      await library.deleteWorkspace(workspace.id);
      toast.success(`Workspace "${workspace.name}" deleted`);
      navigate('/workspace');
    } catch (error) {
      toast.error(error instanceof Error ? error.message : 'Failed to delete workspace');
    }
  };

  return (
    <div className="settings-page">
      <header className="settings-header">
        <Link to="/workspace" className="btn btn-ghost btn-sm">
          <ArrowLeft /> Workspace
        </Link>
        <h1>
          <span aria-hidden>{workspace.icon}</span> {workspace.name}
        </h1>
      </header>
      <div className="settings-stack narrow">
        <section className="settings-section">
          <div className="settings-section-head">
            <h2>General Settings</h2>
            <p className="muted">Name and icon of this workspace.</p>
          </div>
          <div className="settings-card form-stack">
            <label className="field">
              <span className="field-label">Name</span>
              <input className="input" value={name} maxLength={60} onChange={(e) => setName(e.target.value)} />
            </label>
            <div className="field">
              <span className="field-label">Icon</span>
              <div className="icon-picker" role="radiogroup" aria-label="Icon">
                {ICONS.map((i) => (
                  <button key={i} role="radio" aria-checked={i === icon} className="icon-choice" onClick={() => setIcon(i)}>
                    {i}
                  </button>
                ))}
              </div>
            </div>
            <div>
              <button className="btn btn-primary" disabled={!dirty || saving} onClick={save}>
                {saving ? 'Saving...' : 'Save changes'}
              </button>
            </div>
          </div>
        </section>

        <section className="settings-section">
          <div className="settings-section-head">
            <h2>Quick Stats</h2>
          </div>
          <div className="stats-grid">
            <div className="stat card">
              <span className="stat-value">{documents}</span>
              <span className="muted">{documents === 1 ? 'Document' : 'Documents'}</span>
            </div>
            <div className="stat card">
              <span className="stat-value">{folders}</span>
              <span className="muted">{folders === 1 ? 'Folder' : 'Folders'}</span>
            </div>
            <div className="stat card">
              <span className="stat-value stat-text">{workspace.cloudId ? 'Synced' : 'Local only'}</span>
              <span className="muted">Sync state</span>
            </div>
          </div>
        </section>

        {workspace.cloudId ? <WorkspaceMembersSection workspaceId={workspace.id} /> : null}

        <section className="settings-section">
          <div className="settings-section-head">
            <h2 className="danger-text">Danger Zone</h2>
          </div>
          <div className="settings-card danger-card">
            <div className="setting-row">
              <div className="setting-row-text">
                <span className="option-title">Delete this workspace</span>
                <span className="muted">Its folders and documents are deleted from this device.</span>
              </div>
              <AlertDialog.Root>
                <AlertDialog.Trigger className="btn btn-danger">
                  <Trash2 /> Delete workspace
                </AlertDialog.Trigger>
                <AlertDialog.Portal>
                  <AlertDialog.Overlay className="dialog-overlay" />
                  <AlertDialog.Content className="dialog-content">
                    <AlertDialog.Title className="dialog-title">Delete workspace?</AlertDialog.Title>
                    <AlertDialog.Description className="dialog-text">
                      "{workspace.name}" with {folders} {folders === 1 ? 'folder' : 'folders'} and {documents}{' '}
                      {documents === 1 ? 'document' : 'documents'} will be deleted. This cannot be undone.
                    </AlertDialog.Description>
                    <div className="dialog-actions">
                      <AlertDialog.Cancel className="btn btn-secondary">Cancel</AlertDialog.Cancel>
                      <AlertDialog.Action className="btn btn-danger" onClick={remove}>
                        Delete
                      </AlertDialog.Action>
                    </div>
                  </AlertDialog.Content>
                </AlertDialog.Portal>
              </AlertDialog.Root>
            </div>
          </div>
        </section>
      </div>
    </div>
  );
}
