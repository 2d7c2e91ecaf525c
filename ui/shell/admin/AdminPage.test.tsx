// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { ApiClient } from '../../cloud/api-client';
import type { AdminUser } from '../../cloud/api-types';
import { AuthService } from '../../cloud/auth-service';
import { tokenExpiringIn } from '../../cloud/testing/fakeIdentity';
import { createStorageAccess } from '../../data/storage';
import { MemoryStorage } from '../../data/testing/memory-storage';
import { AuthProvider } from '../account/AuthProvider';
import { AdminPanel } from './AdminPage';

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), toasts), Toaster: () => null }));

const account = (id: string, email: string, over: Partial<AdminUser> = {}): AdminUser => ({
  id,
  email,
  full_name: null,
  is_admin: false,
  is_active: true,
  suspended_at: null,
  created_at: '2026-01-02T03:04:05.000Z',
  ...over,
});

// The service as the page sees it: who is an administrator, the accounts, and the calls made.
function fakeService(isAdmin: boolean) {
  const users = [account('user-1', 'jane@example.com', { is_admin: true }), account('u2', 'carl@example.com', { full_name: 'Carl' })];
  const calls: string[] = [];
  return {
    calls,
    api: {
      get: vi.fn(async (path: string) => {
        calls.push(`GET ${path}`);
        if (path === '/api/v1/auth/me') return { id: 'user-1', is_admin: isAdmin };
        const q = new URL(path, 'http://x').searchParams.get('q') ?? '';
        const hits = users.filter((u) => u.email.includes(q));
        return { users: hits, total: hits.length };
      }),
      post: vi.fn(async (path: string) => {
        calls.push(`POST ${path}`);
        const [, id, action] = /\/admin\/users\/([^/]+)\/(\w+)$/.exec(path)!;
        const user = users.find((u) => u.id === id)!;
        Object.assign(user, action === 'suspend' ? { is_active: false, suspended_at: '2026-02-01T00:00:00.000Z' } : { is_active: true, suspended_at: null });
        return { ...user };
      }),
    } as unknown as ApiClient,
  };
}

function renderPage(api: ApiClient, signedIn = true) {
  const local = new MemoryStorage();
  if (signedIn) {
    const token = tokenExpiringIn(3600);
    for (const key of ['cognito_access_token', 'cognito_id_token', 'auth_token']) local.setItem(key, token);
    local.setItem('cognito_refresh_token', 'r1');
    local.setItem('cognito_username', 'user-1');
    local.setItem('user', JSON.stringify({ id: 'user-1', email: 'jane@example.com', username: 'jane@example.com', is_active: true, is_verified: true, is_superuser: true, created_at: 'x', updated_at: 'x' }));
  }
  const storage = createStorageAccess(() => local);
  const events = new EventTarget();
  const service = new AuthService({ storage, api: new ApiClient({ baseUrl: 'http://api.test', storage, events }), locks: null, events });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <AuthProvider service={service} events={events}>
        <MemoryRouter initialEntries={['/admin']}>
          <Routes>
            <Route path="/admin" element={<AdminPanel api={api} />} />
            <Route path="/login" element={<p>login page</p>} />
          </Routes>
        </MemoryRouter>
      </AuthProvider>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  toasts.success.mockClear();
  toasts.error.mockClear();
});
afterEach(() => cleanup());

it('an account the service does not call an administrator sees no accounts, whatever the stored user says', async () => {
  const { api, calls } = fakeService(false);
  renderPage(api);
  await screen.findByText('Administrators only');
  expect(calls).toEqual(['GET /api/v1/auth/me']);
});

it('signed out, the page sends to sign-in without asking the service', async () => {
  const { api, calls } = fakeService(true);
  renderPage(api, false);
  await screen.findByText('login page');
  expect(calls).toEqual([]);
});

it('lists, searches, suspends and reactivates; the administrator\'s own row has no action', async () => {
  const { api, calls } = fakeService(true);
  renderPage(api);
  await screen.findByText('carl@example.com');
  expect(screen.getByTestId('admin-count').textContent).toBe('2 accounts');
  expect(screen.queryByRole('button', { name: 'Suspend jane@example.com' })).toBeNull();

  fireEvent.click(screen.getByRole('button', { name: 'Suspend carl@example.com' }));
  await screen.findByRole('button', { name: 'Reactivate carl@example.com' });
  expect(toasts.success).toHaveBeenCalledWith('Account suspended', { description: 'carl@example.com' });
  expect(screen.getByText('Suspended')).toBeTruthy();

  fireEvent.click(screen.getByRole('button', { name: 'Reactivate carl@example.com' }));
  await screen.findByRole('button', { name: 'Suspend carl@example.com' });
  expect(toasts.success).toHaveBeenLastCalledWith('Account reactivated', { description: 'carl@example.com' });
  expect(calls.filter((c) => c.startsWith('POST'))).toEqual(['POST /api/v1/admin/users/u2/suspend', 'POST /api/v1/admin/users/u2/reactivate']);

  fireEvent.change(screen.getByRole('searchbox', { name: 'Search accounts' }), { target: { value: ' carl ' } });
  await waitFor(() => expect(screen.getByTestId('admin-count').textContent).toBe('1 account'));
  expect(calls).toContain('GET /api/v1/admin/users?q=carl');
  expect(screen.queryByText('jane@example.com')).toBeNull();
});

it('a refused suspension is told and changes nothing', async () => {
  const { api } = fakeService(true);
  (api.post as ReturnType<typeof vi.fn>).mockRejectedValueOnce(Object.assign(new Error('You cannot suspend your own account.'), { status: 400 }));
  renderPage(api);
  fireEvent.click(await screen.findByRole('button', { name: 'Suspend carl@example.com' }));
  await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Couldn't suspend the account", { description: 'You cannot suspend your own account.' }));
  expect(screen.getByRole('button', { name: 'Suspend carl@example.com' })).toBeTruthy();
});
