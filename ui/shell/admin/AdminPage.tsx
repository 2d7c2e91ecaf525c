import { useEffect, useState } from 'react';
import { Link, Navigate } from 'react-router-dom';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { ArrowLeft, Loader2, Search, ShieldOff } from 'lucide-react';
import { failureText } from '../../cloud/account-rules';
import { apiClient, type ApiClient } from '../../cloud/api-client';
import { apiPaths, type AdminUser, type AdminUsersAnswer } from '../../cloud/api-types';
import { StatePanel } from '../components/StatePanel';
import { useAuth } from '../account/AuthProvider';
import { useAdminFlag } from '../account/AccountSettings';
import './admin.css';

// Typing settles for this long before the list is asked for again.
const SEARCH_PAUSE_MS = 300;

type AdminApi = Pick<ApiClient, 'get' | 'post'>;

const joined = (iso: string) => {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
};

function UserRow({ user, isSelf, api }: { user: AdminUser; isSelf: boolean; api: AdminApi }) {
  const queryClient = useQueryClient();
  const suspended = !user.is_active;
  const change = useMutation({
    mutationFn: () => api.post<AdminUser>(suspended ? apiPaths.adminReactivate(user.id) : apiPaths.adminSuspend(user.id)),
    onSuccess: (changed) => {
      toast.success(changed.is_active ? 'Account reactivated' : 'Account suspended', { description: changed.email });
      return queryClient.invalidateQueries({ queryKey: ['admin-users'] });
    },
    onError: (error) => toast.error(suspended ? "Couldn't reactivate the account" : "Couldn't suspend the account", { description: failureText(error) }),
  });
  return (
    <tr>
      <td>{user.email}</td>
      <td>{user.full_name ?? ''}</td>
      <td>{joined(user.created_at)}</td>
      <td>
        <span className={suspended ? 'admin-status suspended' : 'admin-status'}>{suspended ? 'Suspended' : 'Active'}</span>
        {user.is_admin && <span className="chip">Administrator</span>}
      </td>
      <td className="admin-actions">
        {!isSelf && (
          <button
            type="button"
            className={suspended ? 'btn btn-secondary btn-sm' : 'btn btn-danger btn-sm'}
            disabled={change.isPending}
            aria-label={`${suspended ? 'Reactivate' : 'Suspend'} ${user.email}`}
            onClick={() => change.mutate()}
          >
            {change.isPending && <Loader2 className="spin" aria-hidden />} {suspended ? 'Reactivate' : 'Suspend'}
          </button>
        )}
      </td>
    </tr>
  );
}

// AdminPanel lists the service's accounts for an administrator, with search and
// suspension. Whether the caller is one is the service's answer, never the stored user.
export function AdminPanel({ api = apiClient }: { api?: AdminApi }) {
  const auth = useAuth();
  const flag = useAdminFlag(api);
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  useEffect(() => {
    const timer = setTimeout(() => setSearch(typed.trim()), SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  const list = useQuery({
    queryKey: ['admin-users', search],
    queryFn: () => api.get<AdminUsersAnswer>(apiPaths.adminUsers(search)),
    enabled: flag.isAdmin,
    retry: false,
    placeholderData: (previous) => previous,
  });

  if (auth.isLoading || flag.isLoading) {
    return <StatePanel icon={<Loader2 className="spin" />} title="Loading…" />;
  }
  if (!auth.isAuthenticated) return <Navigate to="/login" replace />;
  if (!flag.isAdmin) {
    return (
      <StatePanel
        icon={<ShieldOff />}
        title="Administrators only"
        text="This account may not administer the service."
        actions={
          <Link to="/workspace" className="btn btn-secondary">
            Back to Workspace
          </Link>
        }
      />
    );
  }

  const users = list.data?.users ?? [];
  return (
    <div className="settings-page admin-page">
      <header className="settings-header">
        <Link to="/workspace" className="btn btn-ghost btn-sm">
          <ArrowLeft /> Workspace
        </Link>
        <h1>Administration</h1>
      </header>
      <section className="settings-section">
        <div className="settings-section-head">
          <h2>Accounts</h2>
          <p className="muted">Suspending an account signs it out everywhere and refuses its sign-in until it is reactivated.</p>
        </div>
        <label className="admin-search">
          <Search aria-hidden />
          <input className="input" type="search" placeholder="Search by email or name" aria-label="Search accounts" value={typed} onChange={(e) => setTyped(e.target.value)} />
        </label>
        {list.isError ? (
          <p className="auth-error" role="alert">
            {failureText(list.error)}
          </p>
        ) : list.isPending ? (
          <p className="muted">
            <Loader2 className="spin inline-icon" aria-hidden /> Loading accounts…
          </p>
        ) : (
          <>
            <p className="muted" data-testid="admin-count">
              {list.data.total === 1 ? '1 account' : `${list.data.total} accounts`}
              {users.length < list.data.total ? `, the first ${users.length} shown` : ''}
            </p>
            <div className="settings-card admin-table-wrap">
              <table className="admin-table">
                <thead>
                  <tr>
                    <th scope="col">Email</th>
                    <th scope="col">Name</th>
                    <th scope="col">Joined</th>
                    <th scope="col">Status</th>
                    <th scope="col">
                      <span className="sr-only">Actions</span>
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {users.map((user) => (
                    <UserRow key={user.id} user={user} isSelf={user.id === auth.user?.id} api={api} />
                  ))}
                </tbody>
              </table>
            </div>
          </>
        )}
      </section>
    </div>
  );
}

export default function AdminPage() {
  return <AdminPanel />;
}
