import type { Rows, TableName } from './schema.js';

export type Where<T extends TableName> = Partial<Rows[T]>;

export interface FindOptions<T extends TableName> {
  orderBy?: keyof Rows[T] & string;
  descending?: boolean;
  limit?: number;
}

/** Narrows a delete to rows whose numeric `column` is at most `max`. */
export interface UpTo<T extends TableName> {
  column: keyof Rows[T] & string;
  max: number;
}

/** Raised when an insert would break the primary key or a unique column. */
export class DuplicateError extends Error {
  constructor(table: string) {
    super(`A row with the same key already exists in ${table}.`);
    this.name = 'DuplicateError';
  }
}

/**
 * The service's only way to its data. Every backend (SQLite today, PostgreSQL
 * later) implements these few calls over the tables of schema.ts; filters are
 * equality on columns (deletes also take an upper bound). Calls are async so a networked backend fits.
 */
export interface Storage {
  get<T extends TableName>(table: T, id: string): Promise<Rows[T] | undefined>;
  find<T extends TableName>(table: T, where: Where<T>, options?: FindOptions<T>): Promise<Rows[T][]>;
  /** Rows whose `column` is one of `values` (an empty list finds nothing). */
  findIn<T extends TableName>(table: T, column: keyof Rows[T] & string, values: string[]): Promise<Rows[T][]>;
  /** Throws DuplicateError when the id or a unique column is taken. */
  insert<T extends TableName>(table: T, row: Rows[T]): Promise<void>;
  /** Inserts every row in one transaction: all of them, or (throwing as `insert` does) none. */
  insertMany<T extends TableName>(table: T, rows: Rows[T][]): Promise<void>;
  /**
   * Changes the row `id`. With `expect`, the change happens only while those
   * columns still hold the given values (compare-and-set). Returns whether a row changed.
   */
  update<T extends TableName>(table: T, id: string, changes: Partial<Rows[T]>, expect?: Where<T>): Promise<boolean>;
  /** Deletes the rows matching `where` (which must not be empty), and `upTo` when given; returns how many. */
  delete<T extends TableName>(table: T, where: Where<T>, upTo?: UpTo<T>): Promise<number>;
  close(): Promise<void>;
}
