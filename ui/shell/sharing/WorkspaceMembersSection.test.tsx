// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { WorkspaceMember } from '../../cloud/api-types';
import { transferCandidates, transferConfirmed, WorkspaceMembersSection, type WorkspaceMembersDeps } from './WorkspaceMembersSection';

it.each([
  [' Transfer ', true],
  ['TRANSFER', true],
  ['transfer', true],
  ['transfe', false],
  ['transfer it', false],
  ['', false],
])('transferConfirmed(%j) is %s', (typed, armed) => {
  expect(transferConfirmed(typed)).toBe(armed);
});

const MEMBERS: WorkspaceMember[] = [
  { user_id: 'own', email: 'owner@x.org', role: 'owner', status: 'active' },
  { user_id: 'me', email: 'me@x.org', role: 'admin', status: 'active' },
  { user_id: 'ed', email: 'ed@x.org', role: 'editor', status: 'active' },
  { user_id: 'sus', email: 'sus@x.org', role: 'viewer', status: 'suspended' },
];

it('offers ownership to active members other than the user and the owner', () => {
  expect(transferCandidates(MEMBERS, 'me').map((m) => m.user_id)).toEqual(['ed']);
});

describe('WorkspaceMembersSection', () => {
  afterEach(cleanup);

  it('arms the transfer only after the word is typed, then transfers to the chosen member', async () => {
    const transferOwnership = vi.fn(async () => {});
    const deps: WorkspaceMembersDeps = {
      members: { listMembers: async () => ({ data: MEMBERS, total: 4, workspace_id: 'w' }), removeMember: vi.fn(), changeMemberRole: vi.fn(), transferOwnership },
      invitations: { invite: vi.fn() },
      selfId: () => 'me',
    };
    render(<WorkspaceMembersSection workspaceId="w" deps={deps} />);
    const button = await screen.findByRole('button', { name: 'Transfer' });
    fireEvent.change(screen.getByLabelText('New owner'), { target: { value: 'ed' } });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Type transfer to confirm'), { target: { value: ' Transfer ' } });
    expect((button as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(button);
    await waitFor(() => expect(transferOwnership).toHaveBeenCalledWith('w', 'ed'));
  });
});
