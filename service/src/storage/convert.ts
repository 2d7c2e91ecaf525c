import { SCHEMA, type ColumnType, type Rows, type TableName } from './schema.js';

type Stored = string | number | bigint | Buffer | null;

/** Turns a JS value into what a SQL column of `type` holds. */
export function toStored(type: ColumnType, value: unknown): Stored {
  if (value === null || value === undefined) return null;
  switch (type) {
    case 'bool':
      return value ? 1 : 0;
    case 'json':
      return JSON.stringify(value);
    case 'blob':
      return Buffer.from(value as Uint8Array);
    case 'int':
      return Number(value);
    default:
      return String(value);
  }
}

export function fromStored(type: ColumnType, value: unknown): unknown {
  if (value === null || value === undefined) return null;
  switch (type) {
    case 'bool':
      return value === 1 || value === true;
    case 'json':
      return JSON.parse(String(value));
    case 'blob':
      return new Uint8Array(value as Buffer);
    case 'int':
      return Number(value);
    default:
      return value;
  }
}

export function rowFromStored<T extends TableName>(table: T, raw: Record<string, unknown>): Rows[T] {
  const cols = SCHEMA[table].columns as Record<string, ColumnType>;
  const out: Record<string, unknown> = {};
  for (const [name, type] of Object.entries(cols)) out[name] = fromStored(type, raw[name]);
  return out as unknown as Rows[T];
}
