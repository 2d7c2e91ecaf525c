export interface CopyEnvironment {
  clipboard?: Pick<Clipboard, 'writeText'> | null;
  document: Document;
}

function defaultEnvironment(): CopyEnvironment {
  return { clipboard: typeof navigator === 'undefined' ? null : navigator.clipboard, document };
}

/**
 * Puts `text` on the clipboard. The asynchronous clipboard is refused in some webviews and
 * outside secure contexts, so a refusal falls back to selecting a hidden text area and the
 * platform's copy command. Resolves to whether either way reported success.
 */
export async function copyText(text: string, env: CopyEnvironment = defaultEnvironment()): Promise<boolean> {
  if (env.clipboard?.writeText) {
    try {
      await env.clipboard.writeText(text);
      return true;
    } catch {
      // Fall through to the text-area route.
    }
  }
  return copyThroughTextArea(text, env.document);
}

function copyThroughTextArea(text: string, doc: Document): boolean {
  const area = doc.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.setAttribute('aria-hidden', 'true');
  area.style.position = 'fixed';
  area.style.top = '0';
  area.style.left = '0';
  area.style.opacity = '0';
  area.style.pointerEvents = 'none';
  // The copy command copies the focused selection; the editor gets its focus back afterwards.
  const previous = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;
  doc.body.append(area);
  try {
    area.focus({ preventScroll: true });
    area.select();
    return typeof doc.execCommand === 'function' && doc.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
    previous?.focus({ preventScroll: true });
  }
}
