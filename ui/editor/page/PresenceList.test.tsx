// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import * as Y from 'yjs';
import { Awareness } from 'y-protocols/awareness';
import { collaboratorsOf, PresenceList } from './PresenceList';

function peers(states: Record<string, unknown>[]): Awareness {
  const local = new Awareness(new Y.Doc());
  local.setLocalStateField('user', { name: 'Me', color: '#000000' });
  states.forEach((state, i) => local.getStates().set(1000 + i, state));
  return local;
}

describe('collaboratorsOf', () => {
  it.each([
    ['a plain hex colour is kept', { user: { name: 'Ada', color: '#10b981' } }, { name: 'Ada', color: '#10b981' }],
    ['a short hex colour is dropped', { user: { name: 'Bo', color: '#fff' } }, { name: 'Bo', color: null }],
    ['a CSS expression is dropped', { user: { name: 'Cy', color: 'red;background:url(x)' } }, { name: 'Cy', color: null }],
    ['a missing name reads Anonymous', { user: { color: '#10b981' } }, { name: 'Anonymous', color: '#10b981' }],
    ['a name that is not text reads Anonymous', { user: { name: { html: '<b>' }, color: 1 } }, { name: 'Anonymous', color: null }],
  ])('%s', (_name, state, expected) => {
    expect(collaboratorsOf(peers([state]))).toEqual([{ clientId: 1000, ...expected }]);
  });

  it('leaves out this client and states without a user', () => {
    expect(collaboratorsOf(peers([{ cursor: null }]))).toEqual([]);
  });
});

describe('PresenceList', () => {
  it('shows names as text and follows changes', () => {
    const awareness = peers([{ user: { name: '<img src=x onerror=alert(1)>', color: '#ef4444' } }]);
    const { container } = render(<PresenceList source={awareness} />);
    expect(screen.getByText('<img src=x onerror=alert(1)>')).toBeTruthy();
    expect(container.querySelector('img')).toBeNull();
    act(() => {
      awareness.getStates().set(2000, { user: { name: 'Zed', color: '#3b82f6' } });
      awareness.emit('change', [{ added: [2000], updated: [], removed: [] }, 'remote']);
    });
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['<img src=x onerror=alert(1)>', 'Zed']);
  });
});
