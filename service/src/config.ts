import { fileURLToPath } from 'node:url';
import { dirname, resolve } from 'node:path';
import { readFileSync, statSync } from 'node:fs';

/** Everything a deployment can change. Built once from the environment at start-up. */
export interface ServiceConfig {
  host: string;
  apiPort: number;
  collabPort: number;
  /** Folder holding the database and the signing key pair. */
  dataDir: string;
  /** Address of the interface, for links in mail (invitations). */
  appUrl: string;
  /** Public base address of the HTTP API, used to build the token issuer. */
  publicUrl: string;
  issuer: string;
  clientId: string;
  /** App client secret; when set, calls naming a user must carry a matching SecretHash. */
  clientSecret: string | null;
  allowedOrigins: string[];
  /** Development mode: exposes the read-only mailbox of sent mail. Never on by default. */
  dev: boolean;
  idTokenSeconds: number;
  accessTokenSeconds: number;
  refreshTokenSeconds: number;
  /** Which protocol the AI relay speaks upstream; `off` refuses every AI request. */
  aiProvider: AiProvider;
  aiUpstreamBase: string;
  aiServerKey: string | null;
  aiModel: string;
  aiTimeoutMs: number;
  smtp: SmtpConfig | null;
  adminEmails: string[];
  /** Documents with no client for this long are written and unloaded. */
  collabUnloadDelayMs: number;
}

export type AiProvider = 'anthropic' | 'openai-compatible' | 'off';

const AI_DEFAULTS: Record<AiProvider, { upstream: string; model: string }> = {
  anthropic: { upstream: 'https://api.anthropic.com', model: 'claude-sonnet-4-5' },
  // Ollama's address; llama.cpp's server and vLLM speak the same protocol elsewhere.
  'openai-compatible': { upstream: 'http://127.0.0.1:11434/v1', model: 'llama3.2' },
  off: { upstream: '', model: '' },
};

function aiProvider(value: string | undefined): AiProvider {
  const v = (value ?? 'anthropic').trim().toLowerCase();
  if (v === 'anthropic' || v === 'openai-compatible' || v === 'off') return v;
  throw new RangeError(`QUORVEL_AI_PROVIDER must be anthropic, openai-compatible or off, got "${value}".`);
}

/** The server's AI key: from the variable, or from a file only its owner can read. */
export function aiKeyFrom(env: NodeJS.ProcessEnv): string | null {
  if (env.QUORVEL_AI_KEY) return env.QUORVEL_AI_KEY.trim() || null;
  const file = env.QUORVEL_AI_KEY_FILE;
  if (!file) return null;
  const mode = statSync(file).mode;
  if (process.platform !== 'win32' && (mode & 0o077) !== 0) {
    throw new RangeError('QUORVEL_AI_KEY_FILE must be readable by its owner only (chmod 600).');
  }
  return readFileSync(file, 'utf8').trim() || null;
}

export interface SmtpConfig {
  host: string;
  port: number;
  secure: boolean;
  user: string | null;
  password: string | null;
  from: string;
}

const serviceRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');

function int(value: string | undefined, fallback: number): number {
  if (value === undefined || value.trim() === '') return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0) throw new RangeError(`Expected a whole number, got "${value}".`);
  return n;
}

function list(value: string | undefined, fallback: string[]): string[] {
  if (value === undefined) return fallback;
  return value.split(',').map((s) => s.trim()).filter(Boolean);
}

export const DEFAULT_ORIGINS = [
  'app://localhost',
  'http://127.0.0.1:5180',
  'http://localhost:5180',
  'http://127.0.0.1:5174',
  'http://localhost:5174',
  'http://127.0.0.1:5173',
  'http://localhost:5173',
];

export function loadConfig(env: NodeJS.ProcessEnv = process.env, overrides: Partial<ServiceConfig> = {}): ServiceConfig {
  const host = env.QUORVEL_SERVICE_HOST ?? '127.0.0.1';
  const apiPort = int(env.QUORVEL_API_PORT, 7001);
  const publicUrl = (env.QUORVEL_PUBLIC_URL ?? `http://${host.includes(':') ? `[${host}]` : host}:${apiPort}`).replace(/\/+$/, '');
  const smtpHost = env.QUORVEL_SMTP_HOST;
  const provider = aiProvider(env.QUORVEL_AI_PROVIDER);
  const base: ServiceConfig = {
    host,
    apiPort,
    collabPort: int(env.QUORVEL_COLLAB_PORT, 1234),
    dataDir: resolve(env.QUORVEL_DATA_DIR ?? resolve(serviceRoot, '.data')),
    publicUrl,
    appUrl: (env.QUORVEL_APP_URL ?? 'http://127.0.0.1:5180').replace(/\/+$/, ''),
    issuer: env.QUORVEL_ISSUER ?? `${publicUrl}/identity`,
    clientId: env.QUORVEL_CLIENT_ID ?? 'quorvel-local',
    clientSecret: env.QUORVEL_CLIENT_SECRET || null,
    allowedOrigins: list(env.QUORVEL_ALLOWED_ORIGINS, DEFAULT_ORIGINS),
    dev: env.QUORVEL_DEV === '1' || env.QUORVEL_DEV === 'true',
    idTokenSeconds: int(env.QUORVEL_ID_TOKEN_SECONDS, 3600),
    accessTokenSeconds: int(env.QUORVEL_ACCESS_TOKEN_SECONDS, 3600),
    refreshTokenSeconds: int(env.QUORVEL_REFRESH_TOKEN_SECONDS, 30 * 24 * 3600),
    aiProvider: provider,
    aiUpstreamBase: (env.QUORVEL_AI_UPSTREAM || AI_DEFAULTS[provider].upstream).replace(/\/+$/, ''),
    aiServerKey: aiKeyFrom(env),
    aiModel: env.QUORVEL_AI_MODEL || AI_DEFAULTS[provider].model,
    aiTimeoutMs: int(env.QUORVEL_AI_TIMEOUT_SECONDS, 120) * 1000,
    smtp: smtpHost
      ? {
          host: smtpHost,
          port: int(env.QUORVEL_SMTP_PORT, 587),
          secure: env.QUORVEL_SMTP_SECURE === '1',
          user: env.QUORVEL_SMTP_USER || null,
          password: env.QUORVEL_SMTP_PASSWORD || null,
          from: env.QUORVEL_SMTP_FROM ?? 'Quorvel <no-reply@localhost>',
        }
      : null,
    adminEmails: list(env.QUORVEL_ADMIN_EMAILS, []).map((e) => e.toLowerCase()),
    collabUnloadDelayMs: int(env.QUORVEL_COLLAB_UNLOAD_MS, 2000),
  };
  return { ...base, ...overrides };
}
