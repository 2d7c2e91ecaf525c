// The one client of the AI endpoint. Every AI feature sends its prompt here; the
// cloud service runs the model and answers with the whole text.

import { apiClient as defaultApiClient, apiPaths, HEADER_USER_AI_KEY, SESSION_KEYS, type AiGenerateAnswer, type AiGenerateRequest, type AiStatusAnswer, type RequestOptions } from '../../cloud';
import { safeStorage, type StorageAccess } from '../../data/storage';
import { AI_MESSAGES, AIServiceError, isAbortError, mapAIError } from './errors';
import { KeyVault } from './keyVault';

export const AI_PROVIDER_ENTRY = 'ai_provider';

export interface AIRequestOptions {
  systemPrompt?: string;
  temperature?: number;
  maxTokens?: number;
  // Cancels the request; the call then rejects with an AbortError (not mapped).
  signal?: AbortSignal;
  // Accept an answer the model cut off at its length limit.
  allowTruncated?: boolean;
  // Anything else a caller passes (a model name) is not sent.
  [other: string]: unknown;
}

// What the service needs of the cloud client.
export interface AIHttpClient {
  post<T>(path: string, body?: unknown, options?: RequestOptions): Promise<T>;
  get<T>(path: string, options?: RequestOptions): Promise<T>;
  getBaseUrl(): string;
}

export interface AIServiceOptions {
  client?: AIHttpClient;
  storage?: StorageAccess;
  vault?: KeyVault;
  // Logs "Quorvel AI request failed:" with the raw error before mapping it.
  debug?: boolean;
}

// A key leaves the device only over an encrypted connection, or to this machine itself.
export function isSafeKeyDestination(baseUrl: string): boolean {
  let url: URL;
  try {
    url = new URL(baseUrl, typeof location !== 'undefined' ? location.href : undefined);
  } catch {
    return false;
  }
  if (url.protocol === 'https:') return true;
  if (url.protocol !== 'http:') return false;
  const host = url.hostname.replace(/^\[|\]$/g, '');
  return host === 'localhost' || host === '::1' || /^127\.\d+\.\d+\.\d+$/.test(host);
}

export class AIService {
  private readonly client: AIHttpClient;
  private readonly storage: StorageAccess;
  private readonly vault: KeyVault;
  private readonly debug: boolean;

  constructor(options: AIServiceOptions = {}) {
    this.client = options.client ?? defaultApiClient;
    this.storage = options.storage ?? safeStorage;
    this.vault = options.vault ?? new KeyVault({ storage: this.storage });
    this.debug = options.debug ?? false;
  }

  private isSignedIn(): boolean {
    return !!(this.storage.getItem(SESSION_KEYS.accessToken) || this.storage.getItem(SESSION_KEYS.bearerToken));
  }

  private isSwitchedOff(): boolean {
    return this.storage.getItem(AI_PROVIDER_ENTRY) === 'none';
  }

  /** True when AI is not switched off and someone is signed in. */
  isConfigured(): boolean {
    return !this.isSwitchedOff() && this.isSignedIn();
  }

  async generateContent(prompt: string, options: AIRequestOptions = {}): Promise<string> {
    if (!this.isSignedIn()) throw new AIServiceError(AI_MESSAGES.signIn);
    if (this.isSwitchedOff()) throw new AIServiceError(AI_MESSAGES.disabled);
    options.signal?.throwIfAborted();

    const body: AiGenerateRequest = { prompt };
    if (options.temperature !== undefined) body.temperature = options.temperature;
    if (options.maxTokens !== undefined) body.max_tokens = options.maxTokens;
    if (options.systemPrompt !== undefined) body.system = options.systemPrompt;

    const headers: Record<string, string> = {};
    const key = await this.vault.read();
    if (key) {
      if (!isSafeKeyDestination(this.client.getBaseUrl())) throw new AIServiceError(AI_MESSAGES.insecureKey);
      headers[HEADER_USER_AI_KEY] = key;
    }
    options.signal?.throwIfAborted();

    let answer: AiGenerateAnswer;
    try {
      answer = await this.client.post<AiGenerateAnswer>(apiPaths.aiGenerate(), body, { headers, signal: options.signal });
    } catch (error) {
      if (isAbortError(error) || options.signal?.aborted) throw abortError(options.signal);
      if (this.debug) console.error('Quorvel AI request failed:', error);
      throw mapAIError(error);
    }
    if (answer?.truncated && !options.allowTruncated) throw new AIServiceError(AI_MESSAGES.truncated, 'ai_truncated');
    return typeof answer?.content === 'string' ? answer.content : '';
  }

  generateText(prompt: string, options: AIRequestOptions = {}): Promise<string> {
    return this.generateContent(prompt, options);
  }

  /** The service answers in one piece: `onChunk` is called once with the whole text. */
  async generateContentStream(prompt: string, onChunk: (chunk: string) => void, options: AIRequestOptions = {}): Promise<string> {
    const text = await this.generateContent(prompt, options);
    onChunk(text);
    return text;
  }

  /** What the server runs; null when it cannot be asked. */
  async getStatus(signal?: AbortSignal): Promise<AiStatusAnswer | null> {
    try {
      return await this.client.get<AiStatusAnswer>(apiPaths.aiStatus(), { signal });
    } catch {
      return null;
    }
  }

  getUserAIKey(): Promise<string | null> {
    return this.vault.read().catch(() => null);
  }

  setUserAIKey(key: string | null | undefined): Promise<void> {
    return this.vault.write(key).catch(() => undefined);
  }

  async hasUserAIKey(): Promise<boolean> {
    return !!(await this.getUserAIKey());
  }

  /** Takes over a clear key kept elsewhere (an old preference field); the caller then erases its copy. */
  adoptClearKey(key: string): Promise<void> {
    return this.vault.adopt(key).catch(() => undefined);
  }

  /** 'memory' when this device cannot keep the key encrypted: it lasts for this run only. */
  keyStorageMode() {
    return this.vault.mode();
  }
}

function abortError(signal: AbortSignal | undefined): unknown {
  const reason: unknown = signal?.reason;
  if (isAbortError(reason)) return reason;
  return new DOMException('The AI request was cancelled.', 'AbortError');
}

// The build's debug switch (VITE_QUORVEL_AI_DEBUG=1) logs raw failures before they are mapped.
const debugBuild = (import.meta as { env?: Record<string, string | undefined> }).env?.VITE_QUORVEL_AI_DEBUG === '1';

export const aiService = new AIService({ debug: debugBuild });
