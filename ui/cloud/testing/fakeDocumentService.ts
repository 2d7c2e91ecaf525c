// An in-memory stand-in for the service's workspace, folder, document and snapshot
// calls, answering at the fetch boundary. Document states merge with Yjs and a
// guarded push is refused exactly when the stored state holds changes the pushed
// one lacks, as the real service does. Tests can intercept any call.

import * as Y from 'yjs';
import type { ServiceDocument, ServiceFolder, ServiceWorkspace } from '../api-types';

export interface FakeCall {
  method: string;
  path: string;
  query: URLSearchParams;
  body: Record<string, unknown> | undefined;
  bytes: number;
  account: string | null;
}

type Interceptor = (call: FakeCall) => Response | Promise<Response> | 'lose-answer' | undefined;

const json = (status: number, body: unknown) =>
  new Response(status === 204 ? null : JSON.stringify(body), { status, statusText: status === 500 ? 'Internal Server Error' : '', headers: { 'Content-Type': 'application/json' } });

const b64ToBytes = (s: string) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
function bytesToB64(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x8000) out += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(out);
}

interface StoredDocument extends Omit<ServiceDocument, 'yjs_state_b64'> {
  owner: string;
  state: Uint8Array | null;
}

export class FakeDocumentService {
  readonly workspaces: (ServiceWorkspace & { owner: string })[] = [];
  readonly folders: (ServiceFolder & { owner: string })[] = [];
  readonly documents = new Map<string, StoredDocument>();
  readonly snapshots: { documentId: string; kind: 'backup' | 'history'; body: Record<string, unknown> }[] = [];
  readonly calls: FakeCall[] = [];
  private readonly interceptors: Interceptor[] = [];
  private clock = Date.UTC(2025, 0, 1);

  // A later time on every call, so updated_at values differ.
  private now(): string {
    this.clock += 1000;
    return new Date(this.clock).toISOString();
  }

  intercept(fn: Interceptor): () => void {
    this.interceptors.push(fn);
    return () => void this.interceptors.splice(this.interceptors.indexOf(fn), 1);
  }

  addWorkspace(owner: string, id: string, name = 'Workspace'): ServiceWorkspace {
    const at = this.now();
    const ws = { id, name, description: '', created_at: at, updated_at: at, owner };
    this.workspaces.push(ws);
    return ws;
  }

  // The stored document as a Y.Doc (a copy).
  docOf(id: string): Y.Doc {
    const d = new Y.Doc();
    const state = this.documents.get(id)?.state;
    if (state) Y.applyUpdate(d, state);
    return d;
  }

  // Merges a change into the stored state as another client would (a live store).
  editStored(id: string, change: (doc: Y.Doc) => void): void {
    const stored = this.documents.get(id);
    if (!stored) throw new Error('no such document ' + id);
    const d = this.docOf(id);
    change(d);
    stored.state = Y.encodeStateAsUpdate(d);
    stored.yjs_version += 1;
    stored.updated_at = this.now();
  }

  callsTo(method: string, pathPart: string | RegExp): FakeCall[] {
    return this.calls.filter((c) => c.method === method && (typeof pathPart === 'string' ? c.path.includes(pathPart) : pathPart.test(c.path)));
  }

  private present(doc: StoredDocument): ServiceDocument {
    const { owner: _owner, state, ...rest } = doc;
    return { ...rest, yjs_state_b64: state ? bytesToB64(state) : null };
  }

  // Merges `pushed` unless `guarded` and the store holds something it lacks.
  private mergeState(doc: StoredDocument, pushedB64: unknown, guarded: boolean): 'conflict' | 'ok' {
    if (typeof pushedB64 !== 'string') return 'ok';
    const pushed = b64ToBytes(pushedB64);
    const probe = new Y.Doc();
    Y.applyUpdate(probe, pushed);
    const before = Y.encodeStateAsUpdate(probe);
    if (doc.state) Y.applyUpdate(probe, doc.state);
    const merged = Y.encodeStateAsUpdate(probe);
    const lacks = before.length !== merged.length || before.some((x, i) => x !== merged[i]);
    if (guarded && lacks) return 'conflict';
    const old = doc.state ?? new Uint8Array();
    if (old.length !== merged.length || old.some((x, i) => x !== merged[i])) {
      doc.state = merged;
      doc.yjs_version += 1;
    }
    return 'ok';
  }

  private applyFields(doc: StoredDocument, body: Record<string, unknown>): void {
    for (const key of ['title', 'content', 'folder_id', 'tags', 'is_starred'] as const) {
      if (body[key] !== undefined) (doc as unknown as Record<string, unknown>)[key] = body[key];
    }
    doc.version += 1;
    doc.updated_at = this.now();
  }

  private createDocument(account: string, workspaceId: string, body: Record<string, unknown>): Response {
    const id = String(body.id ?? crypto.randomUUID());
    if (this.documents.has(id)) return json(409, { detail: 'Document already exists' });
    if (!this.workspaces.some((w) => w.id === workspaceId && w.owner === account)) return json(404, { detail: 'Workspace not found' });
    const at = this.now();
    const doc: StoredDocument = {
      id, workspace_id: workspaceId, folder_id: (body.folder_id as string | null) ?? null, title: String(body.title ?? 'Untitled'),
      content: String(body.content ?? ''), content_type: 'markdown', is_starred: !!body.is_starred, tags: (body.tags as string[]) ?? [],
      created_at: at, updated_at: at, version: 1, yjs_version: 0, owner: account, state: null,
    };
    this.mergeState(doc, body.yjs_state_b64, false);
    this.documents.set(id, doc);
    return json(201, this.present(doc));
  }

  private readable(account: string, id: string): StoredDocument | undefined {
    const doc = this.documents.get(id);
    return doc && doc.owner === account ? doc : undefined;
  }

  readonly fetch = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const url = new URL(String(input));
    const method = (init.method ?? 'GET').toUpperCase();
    const headers = (init.headers ?? {}) as Record<string, string>;
    const text = typeof init.body === 'string' ? init.body : '';
    const body = text ? (JSON.parse(text) as Record<string, unknown>) : undefined;
    const token = (headers.Authorization ?? '').replace(/^Bearer /, '');
    const call: FakeCall = { method, path: url.pathname, query: url.searchParams, body, bytes: text.length, account: token.startsWith('token-') ? token.slice(6) : null };
    this.calls.push(call);
    let loseAnswer = false;
    for (const interceptor of this.interceptors) {
      const answer = await interceptor(call);
      if (answer === 'lose-answer') loseAnswer = true;
      else if (answer) return answer;
    }
    const response = this.answer(call);
    if (loseAnswer) throw new TypeError('Failed to fetch');
    return response;
  };

  private answer(call: FakeCall): Response {
    const { method, path, body = {}, account } = call;
    if (!account) return json(401, { detail: 'Not authenticated' });
    let m: RegExpExecArray | null;

    if (path === '/api/v1/workspaces') {
      const mine = this.workspaces.filter((w) => w.owner === account);
      if (method === 'GET') return json(200, mine);
      const id = String(body.id ?? crypto.randomUUID());
      if (this.workspaces.some((w) => w.id === id)) return json(409, { detail: 'Workspace already exists' });
      return json(201, this.addWorkspace(account, id, String(body.name)));
    }
    if (path === '/api/v1/folders' && method === 'POST') {
      const wsId = call.query.get('workspace_id') ?? '';
      const id = String(body.id ?? crypto.randomUUID());
      if (this.folders.some((f) => f.id === id)) return json(409, { detail: 'Folder already exists' });
      if (body.parent_id && !this.folders.some((f) => f.id === body.parent_id)) return json(404, { detail: 'Parent folder not found' });
      const at = this.now();
      const folder = { id, workspace_id: wsId, parent_id: (body.parent_id as string | null) ?? null, name: String(body.name), icon: String(body.icon ?? '📁'), position: 0, is_expanded: false, created_at: at, updated_at: at, owner: account };
      this.folders.push(folder);
      return json(201, folder);
    }
    if ((m = /^\/api\/v1\/folders\/workspace\/([^/]+)$/.exec(path))) return json(200, this.folders.filter((f) => f.workspace_id === m![1] && f.owner === account));
    if ((m = /^\/api\/v1\/folders\/([^/]+)$/.exec(path)) && method === 'PATCH') {
      const folder = this.folders.find((f) => f.id === m![1] && f.owner === account);
      if (!folder) return json(404, { detail: 'Folder not found' });
      Object.assign(folder, body);
      return json(200, folder);
    }
    if (path === '/api/v1/documents' && method === 'POST') return this.createDocument(account, call.query.get('workspace_id') ?? '', body);
    if (path === '/api/v1/documents/batch') return this.batch(account, body);
    if ((m = /^\/api\/v1\/documents\/([^/]+)\/(snapshot|snapshots)$/.exec(path)) && method === 'POST') {
      const doc = this.readable(account, m[1]);
      if (!doc) return json(404, { detail: 'Document not found' });
      this.mergeState(doc, m[2] === 'snapshot' ? body.yjs_state : body.yjs_state_base64, false);
      this.snapshots.push({ documentId: m[1], kind: m[2] === 'snapshot' ? 'backup' : 'history', body });
      return json(m[2] === 'snapshot' ? 200 : 201, { id: crypto.randomUUID() });
    }
    if ((m = /^\/api\/v1\/documents\/([^/]+)$/.exec(path))) {
      const doc = this.readable(account, m[1]);
      if (!doc) return json(404, { detail: 'Document not found' });
      if (method === 'GET') return json(200, this.present(doc));
      if (method === 'PATCH') {
        if (this.mergeState(doc, body.yjs_state_b64, body.expected_yjs_version !== undefined) === 'conflict') return json(409, { detail: 'Version conflict' });
        this.applyFields(doc, body);
        return json(200, this.present(doc));
      }
    }
    return json(404, { detail: 'Not Found' });
  }

  private batch(account: string, body: Record<string, unknown>): Response {
    const ops = body.operations as Record<string, unknown>[];
    if (!Array.isArray(ops) || ops.length > 500) return json(422, { detail: 'Provide a list of at most 500 operations' });
    const wsId = String(body.workspace_id);
    if (!/^[0-9a-f-]{36}$/i.test(wsId)) return json(422, { detail: [{ loc: ['body', 'workspace_id'], msg: 'workspace_id must be a UUID' }] });
    const results = ops.map((op) => {
      const data = (op.data ?? {}) as Record<string, unknown>;
      if (op.operation === 'create') {
        const existing = this.readable(account, String(data.id));
        if (existing) {
          this.mergeState(existing, data.yjs_state_b64, false);
          this.applyFields(existing, data);
          return { client_id: op.client_id, status: 'success', document_id: existing.id, version: existing.version, yjs_version: existing.yjs_version };
        }
        const r = this.createDocument(account, wsId, data);
        if (r.status !== 201) return { client_id: op.client_id, status: 'error', error: 'create failed' };
        const doc = this.documents.get(String(data.id))!;
        return { client_id: op.client_id, status: 'success', document_id: doc.id, version: doc.version, yjs_version: doc.yjs_version };
      }
      const doc = this.readable(account, String(op.document_id));
      if (!doc) return { client_id: op.client_id, status: 'error', error: 'Document not found' };
      if (this.mergeState(doc, data.yjs_state_b64, op.expected_version !== undefined) === 'conflict') {
        return { client_id: op.client_id, status: 'conflict', document_id: doc.id, version: doc.version, error: 'Version conflict', conflict_data: {} };
      }
      this.applyFields(doc, data);
      return { client_id: op.client_id, status: 'success', document_id: doc.id, version: doc.version, yjs_version: doc.yjs_version };
    });
    const successful = results.filter((r) => r.status === 'success').length;
    return json(200, { total: ops.length, successful, failed: ops.length - successful, processing_time_ms: 1, results });
  }
}
