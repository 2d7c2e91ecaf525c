import type { Plan } from './plans';
import { willCreate, type PlanItem } from './planItems';
import { FALLBACK_LABEL } from './AgentService';

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** planCounts is the "<f> folders, <d> documents" line: what accepting creates. */
export function planCounts(plan: Plan): string {
  const made = plan.items.filter(willCreate);
  const folders = made.filter((i) => i.type === 'folder').length;
  return `${plural(folders, 'folder')}, ${plural(made.length - folders, 'document')}`;
}

// What accepting does with an item: created, created beside the existing one, or nothing.
function tag(item: PlanItem): string {
  if (item.problem) return `not created: ${item.problem}`;
  if (item.action === 'skip') return 'skip';
  return item.action === 'update' ? 'new copy' : 'create';
}

export interface PlanReadyProps {
  plan: Plan;
  targetName: string | null;
  executing: boolean;
  onCancel(): void;
  onAccept(): void;
}

/** PlanReady shows a pending plan for the user to accept or cancel. */
export function PlanReady({ plan, targetName, executing, onCancel, onAccept }: PlanReadyProps) {
  const list = (type: PlanItem['type'], title: string) => {
    const items = plan.items.filter((i) => i.type === type);
    if (!items.length) return null;
    return (
      <div className="ai-plan-list">
        <p className="option-title">{title}</p>
        <ul>
          {items.map((item) => (
            <li key={item.id} className={willCreate(item) ? undefined : 'muted'}>
              <span>
                {item.type === 'folder' ? item.icon || '📁' : '📄'} {item.type === 'folder' ? item.path : item.name}
              </span>{' '}
              <span className="badge">{tag(item)}</span>
            </li>
          ))}
        </ul>
      </div>
    );
  };
  return (
    <div className="ai-plan" role="group" aria-label="Plan Ready">
      <p className="option-title">Plan Ready</p>
      <p>{planCounts(plan)}</p>
      {plan.fallback && <p className="ai-panel-notice">{FALLBACK_LABEL}</p>}
      {targetName && <p className="muted">Everything is created inside the folder "{targetName}".</p>}
      {list('folder', 'Folders')}
      {list('document', 'Documents')}
      <div className="ai-review-buttons">
        <button type="button" className="btn btn-sm" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="btn btn-primary btn-sm" disabled={executing} onClick={onAccept}>
          {executing ? 'Creating...' : 'Accept & Create'}
        </button>
      </div>
    </div>
  );
}
