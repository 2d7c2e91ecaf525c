// Functions run inside the interface's page, in Chromium (Playwright) and in the
// desktop window (WebDriver scripts). They are self-contained on purpose: each
// is sent as source text, so it may not refer to anything outside its body.

/** Resolves after the next frame has been rendered (a task queued after the frame's callbacks). */
export function afterNextFrame(): Promise<void> {
  return new Promise((done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done();
      channel.port2.postMessage(null);
    }),
  );
}

/**
 * Navigates inside the single-page interface (no reload) to `path` with an
 * optional navigation state, and resolves with the milliseconds until
 * `selector` shows `text` and a frame has been drawn. `stateOnWindow` names a
 * window property holding the state instead, for a state that was made in the
 * page and is kept there.
 */
export function navigateUntilShown(args: { path: string; state?: unknown; stateOnWindow?: string; selector: string; text: string; timeoutMs: number }): Promise<number> {
  const { path, selector, text, timeoutMs } = args;
  const state = args.stateOnWindow ? (window as unknown as Record<string, unknown>)[args.stateOnWindow] : args.state;
  return new Promise((resolve, reject) => {
    const start = performance.now();
    const idx = ((history.state as { idx?: number } | null)?.idx ?? 0) + 1;
    history.pushState({ usr: state ?? null, key: `bench-${idx}`, idx }, '', path);
    window.dispatchEvent(new PopStateEvent('popstate', { state: history.state }));
    const check = () => {
      const el = document.querySelector(selector);
      if (el && (el.textContent ?? '').includes(text)) {
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve(performance.now() - start);
          channel.port2.postMessage(null);
        });
        return;
      }
      if (performance.now() - start > timeoutMs) {
        reject(new Error(`${selector} did not show "${text}" within ${timeoutMs} ms`));
        return;
      }
      setTimeout(check, 5);
    };
    check();
  });
}

/** Clicks a button by its text and resolves with the milliseconds until `selector` shows `text` after a frame. */
export function clickUntilShown(args: { button: string; selector: string; text: string; timeoutMs: number }): Promise<number> {
  const { button, selector, text, timeoutMs } = args;
  return new Promise((resolve, reject) => {
    const target = Array.from(document.querySelectorAll('button')).find((b) => (b.textContent ?? '').includes(button));
    if (!target || target.disabled) {
      reject(new Error(`no enabled button "${button}"`));
      return;
    }
    const start = performance.now();
    target.click();
    const check = () => {
      const el = document.querySelector(selector);
      if (el && (el.textContent ?? '').includes(text)) {
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve(performance.now() - start);
          channel.port2.postMessage(null);
        });
        return;
      }
      if (performance.now() - start > timeoutMs) {
        reject(new Error(`${selector} did not show "${text}" within ${timeoutMs} ms`));
        return;
      }
      setTimeout(check, 5);
    };
    check();
  });
}

/**
 * Records each keystroke in the page: from keydown to the end of the task that
 * handled the input (script: the editor's transaction and the collaborative
 * update), and to the end of the next rendered frame (with style, layout, paint).
 */
export function installKeystrokeProbe(): void {
  interface Probe {
    script: number[];
    frame: number[];
  }
  const w = window as unknown as { __keystrokes?: Probe };
  if (w.__keystrokes) return;
  const probe: Probe = { script: [], frame: [] };
  w.__keystrokes = probe;
  let start = 0;
  window.addEventListener(
    'keydown',
    () => {
      start = performance.now();
      // Boundary for the trace-based figures of the Chromium benchmark.
      performance.mark('bench-keystroke');
    },
    true,
  );
  document.addEventListener(
    'input',
    () => {
      const began = start;
      const scriptEnd = new MessageChannel();
      scriptEnd.port1.onmessage = () => probe.script.push(performance.now() - began);
      scriptEnd.port2.postMessage(null);
      requestAnimationFrame(() => {
        const frameEnd = new MessageChannel();
        frameEnd.port1.onmessage = () => probe.frame.push(performance.now() - began);
        frameEnd.port2.postMessage(null);
      });
    },
    true,
  );
}

export function keystrokeCount(): number {
  return (window as unknown as { __keystrokes?: { frame: number[] } }).__keystrokes?.frame.length ?? 0;
}

export function keystrokeFigures(): { script: number[]; frame: number[] } {
  return (window as unknown as { __keystrokes: { script: number[]; frame: number[] } }).__keystrokes;
}

/** Scrolls the middle paragraph of the editor into view and returns its centre. */
export function middleParagraph(): { x: number; y: number; text: string } {
  const paragraphs = Array.from(document.querySelectorAll('.ProseMirror > p')).filter((p) => (p.textContent ?? '').length > 20);
  const target = paragraphs[Math.floor(paragraphs.length / 2)] as HTMLElement;
  target.scrollIntoView({ block: 'center' });
  const rect = target.getBoundingClientRect();
  return { x: rect.left + Math.min(rect.width - 2, 40), y: rect.top + rect.height / 2, text: target.textContent ?? '' };
}
