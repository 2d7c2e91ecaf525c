import { useEffect, useState } from 'react';

/** The part of a presence (awareness) object the list reads. */
export interface PresenceSource {
  clientID: number;
  getStates(): Map<number, Record<string, unknown>>;
  on(event: 'change', listener: () => void): void;
  off(event: 'change', listener: () => void): void;
}

export interface Collaborator {
  clientId: number;
  name: string;
  color: string | null;
}

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

/**
 * Other people in the document, as their clients claim to be: names are shown
 * as text only, and a colour that is not a plain 6-digit hex value is dropped.
 */
export function collaboratorsOf(source: PresenceSource): Collaborator[] {
  const out: Collaborator[] = [];
  for (const [clientId, state] of source.getStates()) {
    if (clientId === source.clientID) continue;
    const user = state?.user as { name?: unknown; color?: unknown } | undefined;
    if (!user || typeof user !== 'object') continue;
    const name = typeof user.name === 'string' && user.name.trim() ? user.name.trim().slice(0, 80) : 'Anonymous';
    const color = typeof user.color === 'string' && HEX_COLOR.test(user.color) ? user.color : null;
    out.push({ clientId, name, color });
  }
  return out.sort((a, b) => a.name.localeCompare(b.name) || a.clientId - b.clientId);
}

export function useCollaborators(source: PresenceSource | null | undefined): Collaborator[] {
  const [list, setList] = useState<Collaborator[]>(() => (source ? collaboratorsOf(source) : []));
  useEffect(() => {
    if (!source) {
      setList([]);
      return;
    }
    const update = () => setList(collaboratorsOf(source));
    update();
    source.on('change', update);
    return () => source.off('change', update);
  }, [source]);
  return list;
}

/** Who else is in the document right now. */
export function PresenceList({ source }: { source: PresenceSource | null | undefined }) {
  const people = useCollaborators(source);
  if (people.length === 0) return null;
  return (
    <ul className="editor-presence" aria-label="People in this document">
      {people.map((p) => (
        <li key={p.clientId} className="editor-presence__person" title={p.name}>
          <span className="editor-presence__dot" style={p.color ? { backgroundColor: p.color } : undefined} aria-hidden="true" />
          <span className="editor-presence__name">{p.name}</span>
        </li>
      ))}
    </ul>
  );
}
