import { checkColumns, SCHEMA, TABLES, type Rows, type TableName } from './schema.js';
import { DuplicateError, type FindOptions, type Storage, type UpTo, type Where } from './storage.js';

type AnyRow = Record<string, unknown>;

function same(a: unknown, b: unknown): boolean {
  if (a instanceof Uint8Array && b instanceof Uint8Array) return Buffer.from(a).equals(Buffer.from(b));
  if (typeof a === 'object' && a !== null) return JSON.stringify(a) === JSON.stringify(b);
  return a === b;
}

function clone<T>(row: T): T {
  return structuredClone(row);
}

/** In-process backend for tests and throwaway instances; same rules as SQLite. */
export class MemoryStorage implements Storage {
  private readonly tables = new Map<TableName, Map<string, AnyRow>>(TABLES.map((t) => [t, new Map()]));

  private rows(table: TableName): Map<string, AnyRow> {
    return this.tables.get(table) as Map<string, AnyRow>;
  }

  private matches(row: AnyRow, where: AnyRow): boolean {
    return Object.entries(where).every(([k, v]) => v === undefined || same(row[k] ?? null, v));
  }

  private violatesUnique(table: TableName, row: AnyRow, ignoreId?: string): boolean {
    for (const group of SCHEMA[table].unique ?? []) {
      if (group.some((c) => row[c] === null || row[c] === undefined)) continue;
      for (const other of this.rows(table).values()) {
        if (other.id !== ignoreId && group.every((c) => same(other[c], row[c]))) return true;
      }
    }
    return false;
  }

  async get<T extends TableName>(table: T, id: string): Promise<Rows[T] | undefined> {
    const row = this.rows(table).get(id);
    return row ? (clone(row) as unknown as Rows[T]) : undefined;
  }

  async find<T extends TableName>(table: T, where: Where<T>, options: FindOptions<T> = {}): Promise<Rows[T][]> {
    checkColumns(table, Object.keys(where));
    let out = [...this.rows(table).values()].filter((r) => this.matches(r, where as AnyRow));
    if (options.orderBy) {
      checkColumns(table, [options.orderBy]);
      const key = options.orderBy;
      const dir = options.descending ? -1 : 1;
      out.sort((a, b) => {
        const x = a[key] as number | string;
        const y = b[key] as number | string;
        if (x === y) return String(a.id) < String(b.id) ? -1 : 1;
        return (x < y ? -1 : 1) * dir;
      });
    }
    if (options.limit !== undefined) out = out.slice(0, Math.max(0, options.limit));
    return out.map((r) => clone(r) as unknown as Rows[T]);
  }

  async findIn<T extends TableName>(table: T, column: keyof Rows[T] & string, values: string[]): Promise<Rows[T][]> {
    checkColumns(table, [column]);
    const wanted = new Set(values);
    return [...this.rows(table).values()]
      .filter((r) => wanted.has(r[column] as string))
      .map((r) => clone(r) as unknown as Rows[T]);
  }

  private complete(table: TableName, row: unknown): AnyRow {
    const full: AnyRow = {};
    for (const c of Object.keys(SCHEMA[table].columns)) full[c] = (row as AnyRow)[c] ?? null;
    return full;
  }

  async insert<T extends TableName>(table: T, row: Rows[T]): Promise<void> {
    await this.insertMany(table, [row]);
  }

  async insertMany<T extends TableName>(table: T, rows: Rows[T][]): Promise<void> {
    const fulls = rows.map((r) => this.complete(table, r));
    // Checked in full first so a refused batch leaves nothing behind.
    const ids = new Set<string>();
    const staged = new MemoryStorage();
    for (const full of fulls) {
      const id = String(full.id);
      if (ids.has(id) || this.rows(table).has(id) || this.violatesUnique(table, full) || staged.violatesUnique(table, full)) {
        throw new DuplicateError(table);
      }
      ids.add(id);
      staged.rows(table).set(id, full);
    }
    for (const full of fulls) this.rows(table).set(String(full.id), clone(full));
  }

  async update<T extends TableName>(table: T, id: string, changes: Partial<Rows[T]>, expect?: Where<T>): Promise<boolean> {
    const current = this.rows(table).get(id);
    checkColumns(table, Object.keys(changes));
    if (!current || (expect && !this.matches(current, expect as AnyRow))) return false;
    const next = { ...current };
    for (const [k, v] of Object.entries(changes)) if (k !== 'id' && v !== undefined) next[k] = clone(v);
    if (this.violatesUnique(table, next, id)) throw new DuplicateError(table);
    this.rows(table).set(id, next);
    return true;
  }

  async delete<T extends TableName>(table: T, where: Where<T>, upTo?: UpTo<T>): Promise<number> {
    const keys = Object.keys(where).filter((k) => (where as AnyRow)[k] !== undefined);
    if (keys.length === 0) throw new RangeError('Refusing to delete without a condition.');
    checkColumns(table, upTo ? [...keys, upTo.column] : keys);
    let n = 0;
    for (const [id, row] of this.rows(table)) {
      if (this.matches(row, where as AnyRow) && (!upTo || (row[upTo.column] as number) <= upTo.max)) {
        this.rows(table).delete(id);
        n += 1;
      }
    }
    return n;
  }

  async close(): Promise<void> {}
}
