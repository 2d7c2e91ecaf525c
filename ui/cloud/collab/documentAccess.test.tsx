// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { fetchDocumentRole, useDocumentAccess, type DocumentAccessDeps } from './documentAccess';

const SERVICE_ID = '7b1d1c8e-2f9a-4d0e-9a8b-3c2d1e0f4a5b';

describe('fetchDocumentRole', () => {
  it.each([
    ['signed out', SERVICE_ID, false, async () => ({ role: 'editor' as const }), null, false],
    ['a local document', `doc_${SERVICE_ID}`, true, async () => ({ role: 'viewer' as const }), 'owner', false],
    ['a service document', SERVICE_ID, true, async () => ({ role: 'commenter' as const }), 'commenter', true],
    ['a failed request', SERVICE_ID, true, async () => Promise.reject(new Error('503')), null, true],
    ['an answer that is no role', SERVICE_ID, true, async () => ({ role: 'superuser' as never }), null, true],
  ])('%s', async (_name, id, signedIn, fetcher, expected, asked) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fetchMyRole = vi.fn(fetcher);
    expect(await fetchDocumentRole(id, signedIn, fetchMyRole)).toBe(expected);
    expect(fetchMyRole.mock.calls.length > 0).toBe(asked);
  });
});

describe('useDocumentAccess', () => {
  function deps(overrides: Partial<DocumentAccessDeps>): DocumentAccessDeps {
    return { signedIn: () => true, visit: () => null, fetchMyRole: async () => ({ role: 'editor' }), ...overrides };
  }

  it('keeps a service document read-only until the role is answered', async () => {
    let answer!: (value: { role: 'viewer' }) => void;
    const d = deps({ fetchMyRole: () => new Promise((resolve) => (answer = resolve)) });
    const { result } = renderHook(() => useDocumentAccess(SERVICE_ID, d));
    expect(result.current).toEqual({ isAnonymousGuest: false, shareMode: null, role: null, roleUnknown: true });
    await act(async () => answer({ role: 'viewer' }));
    expect(result.current).toEqual({ isAnonymousGuest: false, shareMode: null, role: 'viewer', roleUnknown: false });
  });

  it('a signed-out visitor of a link is an anonymous guest with the link mode and no role', async () => {
    const fetchMyRole = vi.fn(async () => ({ role: 'owner' as const }));
    const d = deps({ signedIn: () => false, visit: () => ({ token: 't', mode: 'edit', documentId: SERVICE_ID }), fetchMyRole });
    const { result } = renderHook(() => useDocumentAccess(SERVICE_ID, d));
    await waitFor(() => expect(result.current).toEqual({ isAnonymousGuest: true, shareMode: 'edit', role: null, roleUnknown: false }));
    expect(fetchMyRole).not.toHaveBeenCalled();
  });
});
