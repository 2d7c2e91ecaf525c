import type { NodeViewRenderer } from '@tiptap/core';

/** Bounded, script-free typesetting: no \href/\htmlData trust, capped macro expansion and sizes, errors drawn not thrown. */
export const KATEX_OPTIONS = { throwOnError: false, trust: false, strict: 'ignore', maxExpand: 1000, maxSize: 50 } as const;

/** Formulas nested deeper than this (braces, \left, \begin) or longer than this are shown as source: their typeset form nests as deeply, and a few thousand levels crash the page's layout. */
export const FORMULA_LIMITS = { nesting: 100, length: 100_000 } as const;

/** formulaNesting answers how deeply a formula's groups nest. */
export function formulaNesting(latex: string): number {
  let depth = 0;
  let max = 0;
  const tokens = /\\(?:left|begin)(?![a-zA-Z])|\\(?:right|end)(?![a-zA-Z])|\\.|[{}]/g;
  for (let m = tokens.exec(latex); m; m = tokens.exec(latex)) {
    const t = m[0];
    if (t === '{' || t === '\\left' || t === '\\begin') max = Math.max(max, ++depth);
    else if (t === '}' || t === '\\right' || t === '\\end') depth = Math.max(0, depth - 1);
  }
  return max;
}

type Katex = typeof import('katex').default;
let katexLoad: Promise<Katex> | null = null;

export function loadKatex(): Promise<Katex> {
  katexLoad ??= Promise.all([import('katex'), import('katex/dist/katex.min.css')]).then(([m]) => m.default);
  return katexLoad;
}

/**
 * Typesets into `target`. Faulty LaTeX is drawn by KaTeX in its own error style; any other failure
 * (the typesetter cannot load or throws) leaves the raw source with the error class.
 */
export async function typeset(target: HTMLElement, latex: string, displayMode: boolean, errorClass: string, load: () => Promise<Pick<Katex, 'render'>> = loadKatex): Promise<void> {
  target.textContent = latex;
  if (latex.length > FORMULA_LIMITS.length || formulaNesting(latex) > FORMULA_LIMITS.nesting) {
    target.classList.add(errorClass);
    target.title = 'Formula too large or too deeply nested to typeset';
    return;
  }
  try {
    const katex = await load();
    katex.render(latex, target, { ...KATEX_OPTIONS, displayMode });
    target.classList.remove(errorClass);
  } catch {
    target.textContent = latex;
    target.classList.add(errorClass);
  }
}

export function mathNodeView(inline: boolean): NodeViewRenderer {
  return ({ node, editor }) => {
    const dom = document.createElement(inline ? 'span' : 'div');
    dom.setAttribute('data-type', inline ? 'inline-math' : 'block-math');
    dom.classList.add('tiptap-mathematics-render');
    // Node views outlive editability changes, which the editor announces as an update.
    const showEditable = () => dom.classList.toggle('tiptap-mathematics-render--editable', editor.isEditable);
    showEditable();
    editor.on('update', showEditable);
    const target = inline ? dom : document.createElement('div');
    if (!inline) {
      target.className = 'block-math-inner';
      dom.append(target);
    }
    let latex = '';
    const draw = (next: string) => {
      if (next === latex) return;
      latex = next;
      dom.setAttribute('data-latex', latex);
      void typeset(target, latex, !inline, inline ? 'inline-math-error' : 'block-math-error');
    };
    draw(node.attrs.latex);
    return {
      dom,
      update: (updated) => {
        if (updated.type !== node.type) return false;
        draw(updated.attrs.latex);
        return true;
      },
      ignoreMutation: () => true,
      destroy: () => {
        editor.off('update', showEditable);
      },
    };
  };
}
