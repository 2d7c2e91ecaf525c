// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ApiError } from '../../cloud/api-client';
import { loadSharing, parseEmails, publicOrigin, SHARE_TEXTS, ShareDialog, type ShareDialogDeps } from './ShareDialog';

const SERVICE = '9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a';
const LOCAL = `doc_${SERVICE}`;

function deps(overrides: Partial<ShareDialogDeps> = {}, shares: Partial<ShareDialogDeps['shares']> = {}): ShareDialogDeps {
  return {
    cloudIdOf: async () => SERVICE,
    signedIn: () => true,
    fetchDocument: async () => ({}) as never,
    push: async () => ({ success: true }),
    appOrigin: () => 'https://app.example',
    copy: async () => {},
    shares: {
      listMembers: async () => ({ members: [{ user_id: 'u1', email: 'owner@x.org', role: 'owner', access_via: 'direct' }], pending_invites: [] }),
      getMyRole: async () => ({ role: 'owner' }),
      listShareLinks: async () => [],
      inviteUsers: async () => ({ invited: [], errors: [] }),
      changeMemberRole: async () => {},
      removeMember: async () => {},
      cancelInvitation: async () => {},
      createShareLink: async () => ({ token: 't', linkId: 'l' }),
      revokeShareLink: async () => {},
      ...shares,
    },
    ...overrides,
  };
}

describe('loadSharing', () => {
  it.each([
    ['a local document never pushed', deps({ cloudIdOf: async () => null }), { kind: 'needs-push', text: SHARE_TEXTS.needsSync }],
    ['a document the service lacks', deps({ fetchDocument: async () => Promise.reject(new ApiError('Not found', 404, {})) }), { kind: 'needs-push', text: SHARE_TEXTS.notOnServer }],
    ['a 403', deps({}, { listMembers: async () => Promise.reject(new ApiError('No', 403, {})) }), { kind: 'failed', text: SHARE_TEXTS.forbidden }],
    ['another failure without message', deps({}, { listMembers: async () => Promise.reject(new ApiError('', 500, {})) }), { kind: 'failed', text: SHARE_TEXTS.loadFailed }],
  ])('%s', async (_name, d, expected) => {
    expect(await loadSharing(LOCAL, d)).toEqual(expected);
  });

  it('asks for links only when the role may manage', async () => {
    const listShareLinks = vi.fn(async () => []);
    const loaded = await loadSharing(SERVICE, deps({}, { getMyRole: async () => ({ role: 'editor' }), listShareLinks }));
    expect(loaded).toMatchObject({ kind: 'ready', serviceId: SERVICE, canManage: false, links: [] });
    expect(listShareLinks).not.toHaveBeenCalled();
  });
});

it.each([
  [' a@x.org, ,b@y.org ,', ['a@x.org', 'b@y.org']],
  [' , ', []],
])('parseEmails(%j)', (text, expected) => {
  expect(parseEmails(text)).toEqual(expected);
});

it.each([
  ['https://quorvel.example/', 'app://localhost', 'https://quorvel.example'],
  ['', 'http://127.0.0.1:5180', 'http://127.0.0.1:5180'],
])('publicOrigin(%j, %j)', (configured, page, expected) => {
  expect(publicOrigin(configured, page)).toBe(expected);
});

describe('ShareDialog', () => {
  it('offers the push for a never-pushed document, pushes with the share source and loads again', async () => {
    let mapped: string | null = null;
    const push = vi.fn(async () => {
      mapped = SERVICE;
      return { success: true };
    });
    render(<ShareDialog documentId={LOCAL} open onClose={() => {}} deps={deps({ cloudIdOf: async () => mapped, push })} />);
    await screen.findByText(SHARE_TEXTS.needsSync);
    fireEvent.click(screen.getByRole('button', { name: 'Sync to Cloud' }));
    await waitFor(() => expect(screen.getByText('owner@x.org')).toBeTruthy(), { timeout: 5000 });
    expect(push).toHaveBeenCalledWith(LOCAL);
    expect(screen.getByRole('button', { name: 'Create View-Only Link' })).toBeTruthy();
  });
});
