/** The dates a template's text carries, taken when the document is created. */
export interface TemplateDates {
  /** The platform's short local date. */
  short: string;
  /** US-English long form with weekday ("Monday, December 14, 2026"). */
  long: string;
  quarter: number;
  year: number;
}

export function templateDates(now: Date = new Date()): TemplateDates {
  return {
    short: now.toLocaleDateString(),
    long: now.toLocaleDateString('en-US', { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' }),
    quarter: Math.floor(now.getMonth() / 3) + 1,
    year: now.getFullYear(),
  };
}
