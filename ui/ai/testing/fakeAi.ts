// Test-only: a real AIService whose cloud client talks to a fetch double standing in
// for the service's AI endpoint. `answer` sees each request body and returns the reply.
import { ApiClient } from '../../cloud/api-client';
import { createStorageAccess } from '../../data/storage';
import { MemoryStorage } from '../../data/testing/memory-storage';
import { AIService } from '../service/AIService';
import { KeyVault, type WrappingKeySource } from '../service/keyVault';

export interface FakeAiRequest {
  prompt: string;
  system?: string;
  temperature?: number;
  max_tokens?: number;
}

export type FakeAiReply = string | { status: number; body: unknown } | Promise<string | { status: number; body: unknown }>;

export function fakeAiService(answer: (req: FakeAiRequest, signal?: AbortSignal) => FakeAiReply) {
  const local = new MemoryStorage();
  local.setItem('cognito_access_token', 'token');
  local.setItem('auth_token', 'token');
  const storage = createStorageAccess(() => local);
  const requests: FakeAiRequest[] = [];
  const fetchDouble = (async (_input: RequestInfo | URL, init: RequestInit = {}) => {
    const body = JSON.parse(String(init.body)) as FakeAiRequest;
    requests.push(body);
    const reply = await answer(body, init.signal ?? undefined);
    init.signal?.throwIfAborted();
    if (typeof reply === 'string') return new Response(JSON.stringify({ content: reply }), { status: 200 });
    return new Response(JSON.stringify(reply.body), { status: reply.status });
  }) as typeof fetch;
  const client = new ApiClient({ baseUrl: 'https://cloud.test', fetch: fetchDouble, storage, isDesktopHost: () => false });
  const noKeyStore: WrappingKeySource = { get: async () => null };
  const service = new AIService({ client, storage, vault: new KeyVault({ storage, wrappingKey: noKeyStore }) });
  return { service, requests, local };
}
