import Database from 'better-sqlite3';
import { mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { checkColumns, SCHEMA, TABLES, type ColumnType, type Rows, type TableName } from './schema.js';
import { DuplicateError, type FindOptions, type Storage, type UpTo, type Where } from './storage.js';
import { rowFromStored, toStored } from './convert.js';

const SQL_TYPES: Record<ColumnType, string> = { text: 'TEXT', int: 'INTEGER', bool: 'INTEGER', blob: 'BLOB', json: 'TEXT' };

/**
 * SQLite backend. better-sqlite3 is synchronous, which keeps every call atomic
 * within this process; WAL mode lets readers run during writes and survives crashes.
 */
export class SqliteStorage implements Storage {
  private readonly db: Database.Database;
  private readonly statements = new Map<string, Database.Statement>();

  constructor(file: string) {
    if (file !== ':memory:') mkdirSync(dirname(file), { recursive: true });
    this.db = new Database(file);
    this.db.pragma('journal_mode = WAL');
    this.db.pragma('synchronous = NORMAL');
    this.db.pragma('foreign_keys = OFF');
    this.migrate();
  }

  private migrate(): void {
    for (const table of TABLES) {
      const def = SCHEMA[table];
      const cols = Object.entries(def.columns as Record<string, ColumnType>).map(
        ([name, type]) => `"${name}" ${SQL_TYPES[type]}${name === 'id' ? ' PRIMARY KEY' : ''}`,
      );
      this.db.exec(`CREATE TABLE IF NOT EXISTS "${table}" (${cols.join(', ')})`);
      // Columns added after a database was made are appended; existing rows read them as null.
      const present = new Set((this.db.prepare(`PRAGMA table_info("${table}")`).all() as { name: string }[]).map((c) => c.name));
      for (const [name, type] of Object.entries(def.columns as Record<string, ColumnType>)) {
        if (!present.has(name)) this.db.exec(`ALTER TABLE "${table}" ADD COLUMN "${name}" ${SQL_TYPES[type]}`);
      }
      for (const group of def.unique ?? []) {
        this.db.exec(
          `CREATE UNIQUE INDEX IF NOT EXISTS "${table}_u_${group.join('_')}" ON "${table}" (${group.map((c) => `"${c}"`).join(', ')})`,
        );
      }
      for (const col of def.indexed ?? []) {
        this.db.exec(`CREATE INDEX IF NOT EXISTS "${table}_i_${col}" ON "${table}" ("${col}")`);
      }
    }
  }

  private prepare(sql: string): Database.Statement {
    let st = this.statements.get(sql);
    if (!st) {
      st = this.db.prepare(sql);
      this.statements.set(sql, st);
    }
    return st;
  }

  private whereClause<T extends TableName>(table: T, where: Where<T>): { sql: string; params: unknown[] } {
    const keys = Object.keys(where).filter((k) => (where as Record<string, unknown>)[k] !== undefined);
    checkColumns(table, keys);
    const types = SCHEMA[table].columns as Record<string, ColumnType>;
    const parts: string[] = [];
    const params: unknown[] = [];
    for (const k of keys) {
      const v = (where as Record<string, unknown>)[k];
      if (v === null) parts.push(`"${k}" IS NULL`);
      else {
        parts.push(`"${k}" = ?`);
        params.push(toStored(types[k] as ColumnType, v));
      }
    }
    return { sql: parts.length ? ` WHERE ${parts.join(' AND ')}` : '', params };
  }

  async get<T extends TableName>(table: T, id: string): Promise<Rows[T] | undefined> {
    const raw = this.prepare(`SELECT * FROM "${table}" WHERE id = ?`).get(id) as Record<string, unknown> | undefined;
    return raw ? rowFromStored(table, raw) : undefined;
  }

  async find<T extends TableName>(table: T, where: Where<T>, options: FindOptions<T> = {}): Promise<Rows[T][]> {
    const { sql, params } = this.whereClause(table, where);
    let text = `SELECT * FROM "${table}"${sql}`;
    if (options.orderBy) {
      checkColumns(table, [options.orderBy]);
      text += ` ORDER BY "${options.orderBy}" ${options.descending ? 'DESC' : 'ASC'}, id ASC`;
    }
    if (options.limit !== undefined) text += ` LIMIT ${Math.max(0, Math.floor(options.limit))}`;
    const raws = this.prepare(text).all(...params) as Record<string, unknown>[];
    return raws.map((r) => rowFromStored(table, r));
  }

  async findIn<T extends TableName>(table: T, column: keyof Rows[T] & string, values: string[]): Promise<Rows[T][]> {
    if (values.length === 0) return [];
    checkColumns(table, [column]);
    const out: Rows[T][] = [];
    // SQLite caps bound parameters; chunk long lists.
    for (let i = 0; i < values.length; i += 500) {
      const chunk = values.slice(i, i + 500);
      const raws = this.db
        .prepare(`SELECT * FROM "${table}" WHERE "${column}" IN (${chunk.map(() => '?').join(', ')})`)
        .all(...chunk) as Record<string, unknown>[];
      for (const r of raws) out.push(rowFromStored(table, r));
    }
    return out;
  }

  private insertStatement(table: TableName): { statement: Database.Statement; values: (row: unknown) => unknown[] } {
    const types = SCHEMA[table].columns as Record<string, ColumnType>;
    const names = Object.keys(types);
    const statement = this.prepare(
      `INSERT INTO "${table}" (${names.map((n) => `"${n}"`).join(', ')}) VALUES (${names.map(() => '?').join(', ')})`,
    );
    return { statement, values: (row) => names.map((n) => toStored(types[n] as ColumnType, (row as Record<string, unknown>)[n])) };
  }

  async insert<T extends TableName>(table: T, row: Rows[T]): Promise<void> {
    const { statement, values } = this.insertStatement(table);
    try {
      statement.run(...values(row));
    } catch (err) {
      if ((err as { code?: string }).code?.startsWith('SQLITE_CONSTRAINT')) throw new DuplicateError(table);
      throw err;
    }
  }

  async insertMany<T extends TableName>(table: T, rows: Rows[T][]): Promise<void> {
    if (rows.length === 0) return;
    const { statement, values } = this.insertStatement(table);
    try {
      this.db.transaction(() => {
        for (const row of rows) statement.run(...values(row));
      })();
    } catch (err) {
      if ((err as { code?: string }).code?.startsWith('SQLITE_CONSTRAINT')) throw new DuplicateError(table);
      throw err;
    }
  }

  async update<T extends TableName>(table: T, id: string, changes: Partial<Rows[T]>, expect?: Where<T>): Promise<boolean> {
    const keys = Object.keys(changes).filter((k) => k !== 'id' && (changes as Record<string, unknown>)[k] !== undefined);
    if (keys.length === 0) return (await this.get(table, id)) !== undefined;
    checkColumns(table, keys);
    const types = SCHEMA[table].columns as Record<string, ColumnType>;
    const sets = keys.map((k) => `"${k}" = ?`).join(', ');
    const setParams = keys.map((k) => toStored(types[k] as ColumnType, (changes as Record<string, unknown>)[k]));
    const cond = this.whereClause(table, { ...(expect ?? {}), id } as Where<T>);
    try {
      const res = this.prepare(`UPDATE "${table}" SET ${sets}${cond.sql}`).run(...setParams, ...cond.params);
      return res.changes > 0;
    } catch (err) {
      if ((err as { code?: string }).code?.startsWith('SQLITE_CONSTRAINT')) throw new DuplicateError(table);
      throw err;
    }
  }

  async delete<T extends TableName>(table: T, where: Where<T>, upTo?: UpTo<T>): Promise<number> {
    const { sql, params } = this.whereClause(table, where);
    if (!sql) throw new RangeError('Refusing to delete without a condition.');
    if (!upTo) return this.prepare(`DELETE FROM "${table}"${sql}`).run(...params).changes;
    checkColumns(table, [upTo.column]);
    return this.prepare(`DELETE FROM "${table}"${sql} AND "${upTo.column}" <= ?`).run(...params, upTo.max).changes;
  }

  async close(): Promise<void> {
    this.db.close();
  }
}
