import { invalid } from '../http/errors.js';
import { isUuid } from '../util/ids.js';

type Body = Record<string, unknown>;

export function text(body: Body, key: string, opts: { required?: boolean; max?: number; allowEmpty?: boolean } = {}): string | undefined {
  const v = body[key];
  if (v === undefined || v === null) {
    if (opts.required) throw invalid(key, 'Field required');
    return undefined;
  }
  if (typeof v !== 'string') throw invalid(key, 'Input should be a valid string');
  if (!opts.allowEmpty && opts.required && v.trim() === '') throw invalid(key, 'String should have at least 1 character');
  if (v.length > (opts.max ?? 10_000)) throw invalid(key, `String should have at most ${opts.max ?? 10_000} characters`);
  return v;
}

/** A UUID field; `null` stays null (for "no parent" / "top level"). */
export function uuidOrNull(body: Body, key: string): string | null | undefined {
  const v = body[key];
  if (v === undefined) return undefined;
  if (v === null || v === '') return null;
  if (!isUuid(v)) throw invalid(key, 'Input should be a valid UUID');
  return v.toLowerCase();
}

export function int(body: Body, key: string, min = 0, max = Number.MAX_SAFE_INTEGER): number | undefined {
  const v = body[key];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'number' || !Number.isInteger(v) || v < min || v > max) throw invalid(key, 'Input should be a valid integer');
  return v;
}

export function bool(body: Body, key: string): boolean | undefined {
  const v = body[key];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'boolean') throw invalid(key, 'Input should be a valid boolean');
  return v;
}

export function tags(body: Body, key: string): string[] | undefined {
  const v = body[key];
  if (v === undefined || v === null) return undefined;
  if (!Array.isArray(v) || v.length > 100 || v.some((t) => typeof t !== 'string' || t.length > 200)) {
    throw invalid(key, 'Input should be a list of short strings');
  }
  return v as string[];
}

/** Base64 Yjs state, decoded; at most `maxBytes`. */
export function base64(body: Body, key: string, maxBytes: number): Uint8Array | undefined {
  const v = body[key];
  if (v === undefined || v === null || v === '') return undefined;
  if (typeof v !== 'string' || !/^[A-Za-z0-9+/=_-]*$/.test(v)) throw invalid(key, 'Input should be Base64 text');
  const bytes = Buffer.from(v, 'base64');
  if (bytes.length > maxBytes) throw invalid(key, 'State is too large');
  return new Uint8Array(bytes);
}

const EMAIL_RE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function emailList(body: Body, key: string): string[] {
  const v = body[key];
  const list = typeof v === 'string' ? [v] : v;
  if (!Array.isArray(list) || list.length === 0 || list.length > 100) throw invalid(key, 'Provide between 1 and 100 email addresses');
  return list.map((e, i) => {
    if (typeof e !== 'string' || !EMAIL_RE.test(e.trim()) || e.length > 254) throw invalid(`${key}.${i}`, 'value is not a valid email address');
    return e.trim().toLowerCase();
  });
}

export function isoTime(body: Body, key: string): number | null | undefined {
  const v = body[key];
  if (v === undefined) return undefined;
  if (v === null || v === '') return null;
  const t = typeof v === 'string' ? Date.parse(v) : typeof v === 'number' ? v : NaN;
  if (!Number.isFinite(t)) throw invalid(key, 'Input should be a valid datetime');
  return t;
}
