// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { ApiError } from '../../cloud/api-client';
import { SharePage, NO_SHARE_TOKEN } from './SharePage';
import { inviteFailureText, INVITE_TEXTS } from './InvitePage';

const DOC = '1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f';
const KEYS = ['share_token', 'share_mode', 'document_id', 'shared_yjs_state'];
let path = '';
function Where() {
  path = useLocation().pathname;
  return null;
}

function visit(url: string, client: Parameters<typeof SharePage>[0]['client']) {
  render(
    <MemoryRouter initialEntries={[url]}>
      <Where />
      <Routes>
        <Route path="/share" element={<SharePage client={client} />} />
        <Route path="/workspace/doc/:id/edit" element={<p>editor</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const sessionKeys = () => KEYS.filter((k) => sessionStorage.getItem(k) !== null);

describe('SharePage', () => {
  afterEach(() => {
    cleanup();
    sessionStorage.clear();
  });

  it.each([
    ['expired', 'This share link has expired.'],
    ['revoked', 'This share link has been revoked.'],
    ['max_uses_exceeded', 'This share link has reached its maximum number of uses.'],
    ['invalid_token', 'Invalid share link.'],
    ['network_error', 'Failed to access document.'],
  ])('a link refused as %s shows its text and leaves no visit', async (reason, text) => {
    for (const k of KEYS) sessionStorage.setItem(k, 'old');
    visit('/share?token=abc', { validateShareToken: async () => ({ valid: false, document_id: null, mode: null, reason }), getSharedContent: async () => null });
    await screen.findByText(text);
    expect(sessionKeys()).toEqual([]);
    expect(screen.getByRole('link', { name: 'Go to Home' })).toBeTruthy();
  });

  it('without a token says so and clears the visit', async () => {
    sessionStorage.setItem('share_token', 'old');
    visit('/share', { validateShareToken: vi.fn(), getSharedContent: vi.fn() });
    await screen.findByText(NO_SHARE_TOKEN);
    expect(sessionKeys()).toEqual([]);
  });

  it('a valid link stores the visit and the shared state, then opens the document', async () => {
    visit('/share?token=tok-1', {
      validateShareToken: async () => ({ valid: true, document_id: DOC, mode: 'view', reason: null }),
      getSharedContent: async () => ({ yjs_state_b64: 'AAA=' }) as never,
    });
    await waitFor(() => expect(path).toBe(`/workspace/doc/${DOC}/edit`));
    expect(KEYS.map((k) => sessionStorage.getItem(k))).toEqual(['tok-1', 'view', DOC, 'AAA=']);
  });
});

it.each([
  [new ApiError('This invitation was sent to another email address.', 403, {}), 'This invitation was sent to another email address.' + INVITE_TEXTS.wrongAccount],
  [new ApiError('Forbidden', 403, {}), 'Forbidden'],
  [new ApiError('', 410, {}), INVITE_TEXTS.failed],
])('inviteFailureText %#', (error, text) => {
  expect(inviteFailureText(error)).toBe(text);
});
