import { readDocumentMarkdown, type StudioBridgeDeps } from '../../mindmap/studio/documentBridge';
import { markdownToFlow, type GenerateOptions } from '../model/documentToFlow';
import type { FlowStoreApi } from '../model/FlowStore';
import { flowTemplate, instantiateTemplate } from '../model/templates';
import type { Flow } from '../model/types';

/**
 * What the studio does when it opens with a `mode`: copy a template, start an
 * empty canvas, or build a flow from a document. Framework-free so the page
 * only shows progress.
 */

export const AUTO_GENERATE_KEY = 'flow_auto_generate';
export const DOCUMENT_CONTEXT_KEY = 'flow_document_context';
export const flowSyncKey = (documentId: string) => `flow_sync_${documentId}`;
export const HANDOVER_MAX_AGE_MS = 30_000;
export const TEMPLATE_PAUSE_MS = 400;
export const CLOSE_DELAY_MS = 300;
export const EMPTY_FLOW_NAME = '✨ New Canvas';
export const GENERATED_FLOW_NAME = '✨ Generated Flow';
export const NOTHING_TO_GENERATE = { title: 'Nothing to generate from', description: 'The source document has no content yet. Write something first, then use Auto-Generate.' } as const;
export const GENERATE_MESSAGES = [
  'Analyzing document structure...',
  'Extracting key concepts...',
  'Building node relationships...',
  'Creating visual workflow...',
  'Applying premium styling...',
  'Almost there...',
] as const;

export interface AutoGenerateRecord {
  content: string;
  documentId?: string;
  documentTitle?: string;
  workspaceId?: string;
  timestamp: number;
}

export interface OpenDeps {
  store: FlowStoreApi;
  session: Pick<Storage, 'getItem' | 'removeItem' | 'setItem'>;
  bridge: StudioBridgeDeps;
  workspaceExists(id: string): Promise<boolean>;
  now(): number;
  wait(ms: number): Promise<void>;
  progress(value: number): void;
  generate?: GenerateOptions;
}

export type OpenOutcome = { kind: 'none' } | { kind: 'created'; flow: Flow; notice?: string } | { kind: 'nothing'; title: string; description: string } | { kind: 'failed' };

/** The "flow_auto_generate" record when it is readable and younger than 30 s; read once (then removed). */
export function takeAutoGenerate(deps: Pick<OpenDeps, 'session' | 'now'>): AutoGenerateRecord | null {
  const raw = deps.session.getItem(AUTO_GENERATE_KEY);
  if (raw === null) return null;
  deps.session.removeItem(AUTO_GENERATE_KEY);
  try {
    const record = JSON.parse(raw) as Partial<AutoGenerateRecord>;
    if (typeof record !== 'object' || record === null || typeof record.content !== 'string' || typeof record.timestamp !== 'number') return null;
    if (deps.now() - record.timestamp >= HANDOVER_MAX_AGE_MS) return null;
    return record as AutoGenerateRecord;
  } catch (error) {
    console.error('Failed to parse sessionStorage content:', error);
    return null;
  }
}

/**
 * The text to build from: the document as it is now (its collaborative state,
 * then its stored content), else the editor's hand-over.
 */
export async function sourceText(documentId: string | undefined, handover: AutoGenerateRecord | null, deps: Pick<OpenDeps, 'bridge'>): Promise<string> {
  if (documentId) {
    try {
      const text = await readDocumentMarkdown(documentId, deps.bridge);
      if (text.trim() !== '') return text;
    } catch (error) {
      console.error('FlowPage: Yjs content fallback failed:', error);
    }
  }
  return handover?.content ?? '';
}

export interface OpenParams {
  mode: string | null;
  template: string | null;
  docId: string | null;
  wsId: string | null;
  /** The workspace of the route (or the current one). */
  workspaceId: string;
}

async function targetWorkspace(params: OpenParams, deps: OpenDeps): Promise<string> {
  if (params.wsId && params.wsId !== params.workspaceId) {
    try {
      if (await deps.workspaceExists(params.wsId)) return params.wsId;
    } catch (error) {
      console.error('FlowPage: failed to fetch doc via workspaceService:', error);
    }
  }
  return params.workspaceId;
}

export async function openWithMode(params: OpenParams, deps: OpenDeps): Promise<OpenOutcome> {
  const { store } = deps;
  const docId = params.docId ?? undefined;
  if (params.mode === 'template') {
    try {
      await deps.wait(TEMPLATE_PAUSE_MS);
      deps.progress(20);
      const t = flowTemplate(params.template);
      const copy = instantiateTemplate(t, deps.now());
      deps.progress(70);
      const flow = store.getState().createFlow(await targetWorkspace(params, deps), t.name, docId);
      store.getState().updateFlow(flow.id, copy);
      deps.progress(100);
      return { kind: 'created', flow: store.getState().getFlowById(flow.id) ?? flow };
    } catch (error) {
      console.error('Failed to create template flow:', error);
      return { kind: 'failed' };
    }
  }
  if (params.mode === 'empty') {
    const flow = store.getState().createFlow(await targetWorkspace(params, deps), EMPTY_FLOW_NAME, docId);
    return { kind: 'created', flow };
  }
  if (params.mode === 'generate') {
    try {
      const handover = takeAutoGenerate(deps);
      const documentId = docId ?? handover?.documentId;
      const text = await sourceText(documentId, handover, deps);
      if (text.trim() === '') return { kind: 'nothing', ...NOTHING_TO_GENERATE };
      deps.progress(30);
      const generated = markdownToFlow(text, deps.generate);
      deps.progress(70);
      const workspaceId = await targetWorkspace({ ...params, wsId: params.wsId ?? handover?.workspaceId ?? null }, deps);
      const flow = store.getState().createFlow(workspaceId, GENERATED_FLOW_NAME, documentId);
      store.getState().updateFlow(flow.id, { nodes: generated.nodes, edges: generated.edges });
      deps.progress(100);
      return { kind: 'created', flow: store.getState().getFlowById(flow.id) ?? flow, ...(generated.notice && { notice: generated.notice }) };
    } catch (error) {
      console.error('Failed to generate flow:', error);
      return { kind: 'failed' };
    }
  }
  return { kind: 'none' };
}
