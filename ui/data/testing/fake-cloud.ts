// A small in-memory stand-in for the cloud service's workspace calls, answering at
// the HTTP boundary (a fetch function) the way the service does, per account.

import type { CreateWorkspaceRequest, ServiceWorkspace, UpdateWorkspaceRequest } from '../../cloud/api-types';

export interface RecordedCall {
  method: string;
  path: string;
  body: unknown;
  headers: Record<string, string>;
}

const json = (status: number, body: unknown) =>
  new Response(status === 204 ? null : JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

export class FakeCloud {
  // Workspaces by the account id in the bearer token ("token-<account>").
  readonly accounts = new Map<string, ServiceWorkspace[]>();
  readonly calls: RecordedCall[] = [];
  // When set, every request answers this status.
  failWith: number | null = null;
  // Answer the list as { items } instead of a bare array.
  listAsItems = false;
  private counter = 0;

  workspacesOf(account: string): ServiceWorkspace[] {
    if (!this.accounts.has(account)) this.accounts.set(account, []);
    return this.accounts.get(account) as ServiceWorkspace[];
  }

  addWorkspace(account: string, name: string, id?: string): ServiceWorkspace {
    this.counter++;
    const uuid = id ?? `00000000-0000-4000-8000-${String(this.counter).padStart(12, '0')}`;
    const stamp = new Date(Date.UTC(2024, 0, 1, 0, 0, this.counter)).toISOString();
    const ws: ServiceWorkspace = { id: uuid, name, description: `${name} description`, created_at: stamp, updated_at: stamp };
    this.workspacesOf(account).push(ws);
    return ws;
  }

  readonly fetch = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const url = new URL(String(input));
    const method = (init.method ?? 'GET').toUpperCase();
    const headers = { ...(init.headers as Record<string, string>) };
    const body = typeof init.body === 'string' ? JSON.parse(init.body) : undefined;
    this.calls.push({ method, path: url.pathname + url.search, body, headers });
    if (this.failWith) return json(this.failWith, { detail: 'Service unavailable' });

    const token = headers.Authorization?.replace(/^Bearer /, '') ?? '';
    if (!token.startsWith('token-')) return json(401, { detail: 'Not authenticated' });
    const list = this.workspacesOf(token.slice('token-'.length));

    const path = url.pathname;
    if (path === '/api/v1/workspaces' && method === 'GET') return json(200, this.listAsItems ? { items: list, total: list.length } : list);
    if (path === '/api/v1/workspaces' && method === 'POST') {
      const request = body as CreateWorkspaceRequest;
      if (request.id && list.some((w) => w.id === request.id)) return json(409, { detail: 'Workspace already exists' });
      if (list.some((w) => w.name === request.name)) return json(409, { detail: 'A workspace with this slug already exists' });
      const created = this.addWorkspace(token.slice('token-'.length), request.name, request.id);
      created.description = request.description;
      return json(201, created);
    }
    const match = /^\/api\/v1\/workspaces\/([^/]+)$/.exec(path);
    if (match) {
      const ws = list.find((w) => w.id === decodeURIComponent(match[1]));
      if (!ws) return json(404, { detail: 'Workspace not found' });
      if (method === 'PATCH') {
        Object.assign(ws, body as UpdateWorkspaceRequest, { updated_at: new Date().toISOString() });
        return json(200, ws);
      }
      if (method === 'DELETE') {
        list.splice(list.indexOf(ws), 1);
        return json(204, null);
      }
    }
    return json(404, { detail: 'Not Found' });
  };
}
