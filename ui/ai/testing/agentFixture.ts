// Test-only: a real workspace service on a fake IndexedDB, and a fake model that answers
// the planner with a given plan and the writer with a short document.
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { ApiClient } from '../../cloud/api-client';
import { createAccountSource } from '../../cloud/session-store';
import { UnifiedDatabase } from '../../data/database';
import { createStorageAccess } from '../../data/storage';
import { FakeCloud } from '../../data/testing/fake-cloud';
import { MemoryStorage } from '../../data/testing/memory-storage';
import { WorkspaceService } from '../../data/workspace-service';
import { fakeAiService, type FakeAiReply, type FakeAiRequest } from './fakeAi';
import { PLANNER_TEXT, WRITER_TEXT } from '../agent/prompts';
import type { PlanStorage } from '../agent/plans';

export async function libraryFixture() {
  const db = new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange });
  const storage = createStorageAccess(() => new MemoryStorage());
  const events = new EventTarget();
  const api = new ApiClient({ baseUrl: 'http://cloud.test', fetch: new FakeCloud().fetch, storage, events });
  const service = new WorkspaceService({ db, api, account: createAccountSource(storage), events, online: true });
  await service.init();
  const workspaceId = service.getCurrentWorkspaceId() as string;
  return { db, service, workspaceId };
}

export function planStorage(): PlanStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v) };
}

export const planAnswer = (args: unknown) => `\`\`\`json\n${JSON.stringify({ function: 'create_plan', arguments: args })}\n\`\`\``;

export interface ModelScript {
  planner: (req: FakeAiRequest) => FakeAiReply;
  writer?: (title: string, req: FakeAiRequest) => FakeAiReply;
}

/** scriptedModel answers planner and writer prompts as scripted; the writer by default writes a small document. */
export function scriptedModel(script: ModelScript) {
  return fakeAiService((req) => {
    if (req.prompt.startsWith(PLANNER_TEXT)) return script.planner(req);
    if (req.prompt.startsWith(WRITER_TEXT)) {
      const title = /^Title: (.*)$/m.exec(req.prompt)?.[1] ?? '';
      return script.writer ? script.writer(title, req) : `# ${title}\n\nAbout ${title}.`;
    }
    throw new Error(`unexpected prompt: ${req.prompt.slice(0, 60)}`);
  });
}
