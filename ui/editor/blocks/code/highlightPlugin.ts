import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Highlighter } from './highlighter';

/** One highlighted run inside a code block, in offsets from the block's first character. */
interface Token {
  from: number;
  to: number;
  className: string;
}

interface HastNode {
  type: string;
  value?: string;
  properties?: { className?: string[] };
  children?: HastNode[];
}

function collectTokens(nodes: HastNode[], classes: string[], offset: { at: number }, out: Token[]): void {
  for (const node of nodes) {
    if (node.type === 'text') {
      const length = node.value?.length ?? 0;
      if (classes.length && length) out.push({ from: offset.at, to: offset.at + length, className: classes.join(' ') });
      offset.at += length;
    } else if (node.children) {
      collectTokens(node.children, [...classes, ...(node.properties?.className ?? [])], offset, out);
    }
  }
}

export function highlightTokens(lowlight: Highlighter, language: string, text: string): Token[] {
  if (!text || !lowlight.listLanguages().length) return [];
  // A language outside the registry (a file's own name for it) is guessed, as the framework does.
  const tree = lowlight.registered(language) ? lowlight.highlight(language, text) : lowlight.highlightAuto(text);
  const out: Token[] = [];
  collectTokens(tree.children as HastNode[], [], { at: 0 }, out);
  return out;
}

export const codeHighlightKey = new PluginKey<DecorationSet>('codeHighlight');
const GRAMMARS_READY = 'grammars-ready';

export interface CodeHighlightOptions {
  /** Node type name of code blocks. */
  name: string;
  lowlight: Highlighter;
  defaultLanguage: string;
  loadGrammars: () => Promise<void>;
}

function containsCode(doc: PMNode, name: string): boolean {
  let found = false;
  doc.descendants((node) => {
    if (found) return false;
    if (node.type.name === name) found = true;
    return !node.isTextblock && !node.isAtom;
  });
  return found;
}

/**
 * Highlights code blocks with decorations. Tokens are cached per block node: nodes are immutable
 * and shared between document versions, so only the block being typed in is highlighted again.
 * The grammars load with the first code block; until then blocks show plain text.
 */
export function codeHighlightPlugin(options: CodeHighlightOptions): Plugin<DecorationSet> {
  let cache = new WeakMap<PMNode, Token[]>();

  const build = (doc: PMNode): DecorationSet => {
    const decorations: Decoration[] = [];
    doc.descendants((node, pos) => {
      if (node.type.name === options.name) {
        let tokens = cache.get(node);
        if (!tokens) {
          const language = typeof node.attrs.language === 'string' && node.attrs.language ? node.attrs.language : options.defaultLanguage;
          tokens = highlightTokens(options.lowlight, language, node.textContent);
          cache.set(node, tokens);
        }
        for (const token of tokens) decorations.push(Decoration.inline(pos + 1 + token.from, pos + 1 + token.to, { class: token.className }));
        return false;
      }
      return !node.isTextblock && !node.isAtom;
    });
    return decorations.length ? DecorationSet.create(doc, decorations) : DecorationSet.empty;
  };

  return new Plugin<DecorationSet>({
    key: codeHighlightKey,
    state: {
      init: (_, { doc }) => build(doc),
      apply: (tr, set) => {
        if (tr.getMeta(codeHighlightKey) === GRAMMARS_READY) {
          cache = new WeakMap();
          return build(tr.doc);
        }
        return tr.docChanged ? build(tr.doc) : set;
      },
    },
    props: {
      decorations: (state: EditorState) => codeHighlightKey.getState(state),
    },
    view: (view) => {
      let requested = false;
      let alive = true;
      const ensureGrammars = () => {
        if (requested || !containsCode(view.state.doc, options.name)) return;
        requested = true;
        options.loadGrammars().then(
          () => {
            if (alive) view.dispatch(view.state.tr.setMeta(codeHighlightKey, GRAMMARS_READY));
          },
          (error: unknown) => {
            requested = false;
            console.warn('⚠️ [CodeBlock] Highlighting grammars failed to load:', error);
          },
        );
      };
      ensureGrammars();
      return {
        update: ensureGrammars,
        destroy: () => {
          alive = false;
        },
      };
    },
  });
}
