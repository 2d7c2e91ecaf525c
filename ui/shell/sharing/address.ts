// Invitation and share tokens are secrets: once read they leave the address bar
// and the history entry, so they are not shown, bookmarked or synced.
export function forgetAddress(path: string): void {
  try {
    window.history.replaceState(window.history.state, '', path);
  } catch {
    // a page without history (embedded test page): nothing to forget
  }
}
