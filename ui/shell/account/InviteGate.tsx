import type { ReactNode } from 'react';
import { Navigate, useParams } from 'react-router-dom';
import { inviteQuery } from '../../cloud/account-rules';
import { useAuth } from './AuthProvider';

// An invitation needs an account: someone signed out signs in first and comes back
// here afterwards, carried by the query of the sign-in page.
export function InviteGate({ kind, children }: { kind: 'docInvite' | 'invite'; children: ReactNode }) {
  const { token } = useParams();
  const { isAuthenticated, isLoading } = useAuth();
  if (isLoading) return <div className="page-loading" aria-busy="true" />;
  if (!isAuthenticated) {
    const query = inviteQuery({ [kind]: token });
    return <Navigate to={`/login${query}`} replace />;
  }
  return <>{children}</>;
}
