/** An HTTP failure answered as `{ detail }`; `detail` is a text, or for 422 a list of `{ loc, msg }`. */
export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly detail: string | { loc: (string | number)[]; msg: string; type?: string }[],
  ) {
    super(typeof detail === 'string' ? detail : detail.map((d) => d.msg).join(', '));
    this.name = 'HttpError';
  }
}

export const notFound = (what = 'Not found'): HttpError => new HttpError(404, what);
export const forbidden = (what = 'You do not have permission to do this.'): HttpError => new HttpError(403, what);
export const badRequest = (what: string): HttpError => new HttpError(400, what);
export const conflict = (what: string): HttpError => new HttpError(409, what);

/** A 422 naming one body field. */
export const invalid = (field: string, msg: string): HttpError =>
  new HttpError(422, [{ loc: ['body', field], msg, type: 'value_error' }]);
