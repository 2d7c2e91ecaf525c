// Main-thread time per keystroke from a Chromium trace: the renderer's top-level
// tasks between one keystroke's mark and the next.

interface TraceEvent {
  name: string;
  cat?: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
}

export const KEYSTROKE_MARK = 'bench-keystroke';

/** Milliseconds of top-level tasks per keystroke window, in keystroke order. */
export function mainThreadPerKeystroke(trace: { traceEvents?: TraceEvent[] } | TraceEvent[]): number[] {
  const events = Array.isArray(trace) ? trace : (trace.traceEvents ?? []);
  const marks = events.filter((e) => e.name === KEYSTROKE_MARK && (e.cat ?? '').includes('user_timing')).sort((a, b) => a.ts - b.ts);
  if (marks.length === 0) throw new Error('the trace holds no keystroke marks');
  const { pid, tid } = marks[0];
  const onThread = events.filter((e) => e.ph === 'X' && e.pid === pid && e.tid === tid);
  // Chromium names its top-level task one way or the other; counting both would count twice.
  const taskName = onThread.some((e) => e.name === 'ThreadControllerImpl::RunTask') ? 'ThreadControllerImpl::RunTask' : 'RunTask';
  const tasks = onThread.filter((e) => e.name === taskName);
  const totals = marks.map(() => 0);
  for (const task of tasks) {
    const end = task.ts + (task.dur ?? 0);
    // A task belongs to the last keystroke marked before it ends: the keydown's own
    // task ends after its mark, everything it caused ends before the next mark.
    let index = -1;
    for (let i = 0; i < marks.length && marks[i].ts <= end; i++) index = i;
    if (index >= 0) totals[index] += (task.dur ?? 0) / 1000;
  }
  return totals;
}
