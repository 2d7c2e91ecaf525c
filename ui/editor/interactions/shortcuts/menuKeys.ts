/**
 * Keys an open editor menu keeps from the page's window listeners: the AI
 * panel's Mod+J would take the focus from under the menu and leave it open
 * over an editor that no longer types.
 */
export function isKeptByOpenMenu(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'j';
}
