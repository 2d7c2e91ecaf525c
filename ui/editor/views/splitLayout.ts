export const SPLIT_LAYOUT_KEY = 'split-view-sizes';
export const MIN_PANE_PERCENT = 20;

/** The left pane's share in percent, within the limits that keep both panes usable. */
export function clampSplit(percent: number): number {
  if (!Number.isFinite(percent)) return 50;
  return Math.min(100 - MIN_PANE_PERCENT, Math.max(MIN_PANE_PERCENT, percent));
}

/** The remembered layout as [left, right] percentages; 50/50 when absent or unreadable. */
export function readSplitLayout(store: Pick<Storage, 'getItem'> | null = safeStorage()): number {
  try {
    const parsed: unknown = JSON.parse(store?.getItem(SPLIT_LAYOUT_KEY) ?? 'null');
    if (Array.isArray(parsed) && typeof parsed[0] === 'number') return clampSplit(parsed[0]);
  } catch {
    // unreadable: the default layout
  }
  return 50;
}

export function writeSplitLayout(left: number, store: Pick<Storage, 'setItem'> | null = safeStorage()): void {
  try {
    const l = clampSplit(left);
    store?.setItem(SPLIT_LAYOUT_KEY, JSON.stringify([l, 100 - l]));
  } catch {
    // not remembered
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}
