import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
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

/** Code longer than this is shown plain: highlighting (or guessing the language of) megabytes stalls the page for seconds. */
export const HIGHLIGHT_MAX_CHARS = 100_000;

export function highlightTokens(lowlight: Highlighter, language: string, text: string): Token[] {
  if (!text || text.length > HIGHLIGHT_MAX_CHARS || !lowlight.listLanguages().length) return [];
  // A language outside the registry (a file's own name for it) is guessed, as the framework does.
  const tree = lowlight.registered(language) ? lowlight.highlight(language, text) : lowlight.highlightAuto(text);
  const out: Token[] = [];
  collectTokens(tree.children as HastNode[], [], { at: 0 }, out);
  return out;
}

export const codeHighlightKey = new PluginKey<HighlightState>('codeHighlight');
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

export interface HighlightState {
  decorations: DecorationSet;
  /** Code blocks by position, as last decorated. */
  blocks: Map<number, PMNode>;
}

/**
 * Highlights code blocks with decorations. Tokens are cached per block node (nodes are immutable
 * and shared between document versions) and decorations are kept across transactions: only a block
 * that is new, changed or moved is highlighted and decorated again, so a keystroke costs one block.
 * The grammars load with the first code block; until then blocks show plain text.
 */
export function codeHighlightPlugin(options: CodeHighlightOptions): Plugin<HighlightState> {
  let cache = new WeakMap<PMNode, Token[]>();

  const tokensOf = (node: PMNode): Token[] => {
    let tokens = cache.get(node);
    if (!tokens) {
      const language = typeof node.attrs.language === 'string' && node.attrs.language ? node.attrs.language : options.defaultLanguage;
      tokens = highlightTokens(options.lowlight, language, node.textContent);
      cache.set(node, tokens);
    }
    return tokens;
  };

  const decorate = (node: PMNode, pos: number, into: Decoration[]) => {
    for (const token of tokensOf(node)) into.push(Decoration.inline(pos + 1 + token.from, pos + 1 + token.to, { class: token.className }));
  };

  const codeBlocks = (doc: PMNode): Map<number, PMNode> => {
    const blocks = new Map<number, PMNode>();
    doc.descendants((node, pos) => {
      if (node.type.name === options.name) {
        blocks.set(pos, node);
        return false;
      }
      return !node.isTextblock && !node.isAtom;
    });
    return blocks;
  };

  const build = (doc: PMNode): HighlightState => {
    const blocks = codeBlocks(doc);
    const decorations: Decoration[] = [];
    for (const [pos, node] of blocks) decorate(node, pos, decorations);
    return { decorations: decorations.length ? DecorationSet.create(doc, decorations) : DecorationSet.empty, blocks };
  };

  const update = (tr: Transaction, previous: HighlightState): HighlightState => {
    // Where each previously decorated block landed; a deleted one is gone with its decorations.
    const survivors = new Map<number, PMNode>();
    for (const [pos, node] of previous.blocks) {
      const mapped = tr.mapping.mapResult(pos, 1);
      if (!mapped.deleted) survivors.set(mapped.pos, node);
    }
    let decorations = previous.decorations.map(tr.mapping, tr.doc);
    const blocks = codeBlocks(tr.doc);
    const added: Decoration[] = [];
    for (const [pos, node] of blocks) {
      if (survivors.get(pos) === node) continue;
      const stale = decorations.find(pos, pos + node.nodeSize);
      if (stale.length) decorations = decorations.remove(stale);
      decorate(node, pos, added);
    }
    if (added.length) decorations = decorations.add(tr.doc, added);
    return { decorations, blocks };
  };

  return new Plugin<HighlightState>({
    key: codeHighlightKey,
    state: {
      init: (_, { doc }) => build(doc),
      apply: (tr, state) => {
        if (tr.getMeta(codeHighlightKey) === GRAMMARS_READY) {
          cache = new WeakMap();
          return build(tr.doc);
        }
        return tr.docChanged ? update(tr, state) : state;
      },
    },
    props: {
      decorations: (state: EditorState) => codeHighlightKey.getState(state)?.decorations,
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
