import { it, vi } from 'vitest';
import { median, percentile } from '../../markdown/bench/corpus';
import { AgentService } from '../agent/AgentService';
import { parseFunctionCall } from '../agent/functionCall';
import { libraryFixture, planAnswer, planStorage, scriptedModel } from '../testing/agentFixture';

// Figures, not assertions: executing a 25-document plan with a model that answers at once
// against creating the same folders and documents directly, and the function-call parser
// on a 200 KB answer against JSON.parse of its JSON alone.
// Run: npx vitest run -c ai/bench/vitest.config.ts ai/bench/agent.bench-run.ts

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const ms = (x: number) => `${x.toFixed(1)} ms`;

const FOLDERS = Array.from({ length: 5 }, (_, f) => ({ type: 'folder', path: `part-${f}`, name: `Part ${f}` }));
const DOCUMENTS = Array.from({ length: 25 }, (_, d) => ({ type: 'document', path: `part-${d % 5}/doc-${d}`, name: `Document ${d}`, description: `About ${d}` }));
const body = (title: string) => `# ${title}\n\n${'Some documentation text with a [link](https://example.com) and `code`. '.repeat(40)}\n\n## Next steps\n\n- one\n- two\n`;

it('executing a 25-document plan vs the same creations through the document operations', async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const agentRuns: number[] = [];
  const rawRuns: number[] = [];
  const directRuns: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    for (const clean of [undefined, (m: string) => m]) {
      const { db, service, workspaceId } = await libraryFixture();
      const ai = scriptedModel({ planner: () => planAnswer({ title: 'Bench', structure: [...FOLDERS, ...DOCUMENTS] }), writer: (title) => body(title) });
      const agent = new AgentService({ workspaceId, ai: ai.service, library: service, storage: planStorage(), events: null, cleanContent: clean });
      const planned = await agent.runPlanner('bench');
      if (!planned.success) throw new Error(planned.error);
      const t = performance.now();
      const result = await agent.executePlan(planned.plan.id, { generateContent: true });
      (clean ? rawRuns : agentRuns).push(performance.now() - t);
      if (result.created !== 30) throw new Error(`created ${result.created}`);
      db.close();
    }
    {
      const { db, service, workspaceId } = await libraryFixture();
      const t = performance.now();
      const ids = new Map<string, string>();
      for (const f of FOLDERS) ids.set(f.path, (await service.createFolder({ workspaceId, name: f.name })).id);
      for (const d of DOCUMENTS) await service.createDocument({ workspaceId, folderId: ids.get(d.path.split('/')[0]!)!, title: d.name, type: 'markdown', content: body(d.name) });
      directRuns.push(performance.now() - t);
      db.close();
    }
  }
  console.info(
    `agent plan, 5 folders + 25 documents: executePlan p50 ${ms(median(agentRuns))} p95 ${ms(percentile(agentRuns, 95))}; direct operations p50 ${ms(median(directRuns))} p95 ${ms(percentile(directRuns, 95))}; ratio ${(median(agentRuns) / median(directRuns)).toFixed(2)}x; without the sanitiser round trip p50 ${ms(median(rawRuns))} (${(median(rawRuns) / median(directRuns)).toFixed(2)}x)`,
  );
});

it('function-call parser on a 200 KB answer vs JSON.parse of its JSON part', () => {
  const content = 'Line of generated documentation with "quotes", {braces} and \\ backslashes.\n'.repeat(2700);
  const json = JSON.stringify({ function: 'create_document', arguments: { title: 'Big', content } });
  const answer = `Here is the document you asked for.\n\n\`\`\`json\n${json}\n\`\`\`\n`;
  const parser: number[] = [];
  const bare: number[] = [];
  for (let r = 0; r < ROUNDS * 4; r++) {
    let t = performance.now();
    const parsed = parseFunctionCall(answer);
    parser.push(performance.now() - t);
    if (parsed.call?.arguments.content !== content) throw new Error('parser lost the content');
    t = performance.now();
    JSON.parse(json);
    bare.push(performance.now() - t);
  }
  console.info(
    `function-call parser: answer ${(answer.length / 1024).toFixed(0)} KB; parseFunctionCall p50 ${ms(median(parser))} p95 ${ms(percentile(parser, 95))}; JSON.parse alone p50 ${ms(median(bare))} p95 ${ms(percentile(bare, 95))}; ratio ${(median(parser) / median(bare)).toFixed(2)}x`,
  );
});
