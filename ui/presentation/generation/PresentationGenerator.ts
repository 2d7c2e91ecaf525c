// From a map and its outline to a deck: one request for the slide structure, one per
// text slide, one per slide for speaker notes. Every answer is checked before it is
// used; a text slide whose answers cannot be read is built from its source section.
import { mindmapNodeLine, escapeMermaidText } from '../../mindmap/model/mermaidText';
import { isAbortError, type AIRequestOptions } from '../../ai';
import { ContentAnalyzer, firstSentence, type EditorAnalysis, type MapAnalysis, type MapEdgeInput, type MapNodeInput, type MapTreeNode, type SectionInfo } from '../model/ContentAnalyzer';
import { presentationId, slideId, type IdClock } from '../model/ids';
import { DEFAULT_THEME, cloneBasic, isFullThemeId, themeForSetting } from '../model/themes';
import type { BasicTheme, Presentation, Slide } from '../model/types';
import { ANSWER_LIMITS, readBulletsAnswer, readContentAnswer, readStructure, type SuggestedSlide } from './answers';
import { bulletsPrompt, contentPrompt, notesPrompt, structurePrompt } from './prompts';

export const TITLE_GRADIENT = 'linear-gradient(135deg, #667eea 0%, #764ba2 100%)';
export const DEFAULT_DIAGRAM = 'graph LR\n    A[Start] --> B[Process] --> C[End]';
export const MAX_CALLS = 20;
export const MIN_SLIDES = 3;
export const MAX_SLIDES = 20;

/** What the generator needs of the AI client. */
export interface GeneratorAI {
  generateContent(prompt: string, options?: AIRequestOptions): Promise<string>;
}

export interface MapSource {
  nodes: readonly MapNodeInput[];
  edges: readonly MapEdgeInput[];
}

export interface GenerationSettings {
  slideCount: number;
  /** A full theme id, or a basic theme's name. */
  theme: string;
  background?: 'gradient' | 'solid';
  generateNotes: boolean;
}

export type ProgressStep = 'validate' | 'theme' | 'generate' | 'complete';
export interface GenerationProgress {
  step: ProgressStep;
  current: number;
  total: number;
  percentage: number;
  message: string;
}

export interface ContextOptions {
  documentId?: string;
  theme?: BasicTheme;
  generateNotes?: boolean;
  maxSlides?: number;
  temperature?: number;
  signal?: AbortSignal;
  /** Told of each text slide built from its source section because its answers could not be read. */
  onSlideFallback?: (title: string) => void;
}

export interface SafeOptions {
  signal?: AbortSignal;
  onSlideFallback?: (title: string) => void;
}

/** Requests a generation makes at most: the structure, one per slide, one per slide for notes. */
export function estimateCalls(slideCount: number, notes: boolean): number {
  return 1 + slideCount + (notes ? slideCount : 0);
}

export const RATE_LIMIT_MESSAGE = '⚠️ Rate limit exceeded. Please wait a minute and try again, or reduce the number of slides.';
export const TIMEOUT_MESSAGE = '⏱️ Request timed out. Please try again with fewer slides.';
export const NOT_CONFIGURED_MESSAGE = '🔑 The AI service is not configured. Please set up your API key in Settings → AI & API.';

/** The message a failed generation shows. */
export function generationFailureMessage(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  if (/rate limit|too quickly/i.test(message)) return RATE_LIMIT_MESSAGE;
  if (/timeout|timed out/i.test(message)) return TIMEOUT_MESSAGE;
  if (/API key|not configured|not available on this server/i.test(message)) return NOT_CONFIGURED_MESSAGE;
  return `Generation failed: ${message || 'Unknown error'}`;
}

const PROGRESS: Record<ProgressStep, [number, string]> = {
  validate: [0, 'Validating settings...'],
  theme: [1, 'Applying theme...'],
  generate: [2, 'Generating presentation...'],
  complete: [4, 'Presentation generated successfully!'],
};

function progress(step: ProgressStep): GenerationProgress {
  const [current, message] = PROGRESS[step];
  return { step, current, total: 4, percentage: Math.round((current / 4) * 100), message };
}

/** The first section whose heading contains the title or is contained in it (any case). */
export function relevantSection(sections: readonly SectionInfo[], title: string): SectionInfo | null {
  const wanted = title.trim().toLowerCase();
  if (wanted === '') return null;
  return sections.find((s) => {
    const heading = s.heading.text.toLowerCase();
    return heading !== '' && (heading.includes(wanted) || wanted.includes(heading));
  }) ?? null;
}

/**
 * Mermaid mindmap code for a tree: the root in a circle, each node once, depth
 * first, two spaces per level. Labels are cleaned so none can open a shape, an
 * icon or a directive.
 */
export function mindmapCode(tree: MapTreeNode): string {
  const root = escapeMermaidText(tree.label).replace(/[{}]/g, ' ').replace(/^[:%\s]+/, '').replace(/\s+/g, ' ').trim() || 'Untitled';
  const lines = ['mindmap', `  root((${root}))`];
  const seen = new Set<string>([tree.id]);
  let n = 0;
  const stack: MapTreeNode[] = [...tree.children].reverse();
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (seen.has(node.id)) continue;
    seen.add(node.id);
    lines.push(`${'  '.repeat(node.level + 1)}${mindmapNodeLine(`n${++n}`, node.label)}`);
    for (let i = node.children.length - 1; i >= 0; i--) stack.push(node.children[i]);
  }
  return lines.join('\n');
}

function todayLong(now: Date): string {
  return now.toLocaleDateString('en-US', { year: 'numeric', month: 'long', day: 'numeric' });
}

function sectionSentences(section: SectionInfo | null, max: number): string[] {
  if (!section) return [];
  const out: string[] = [];
  // Code and diagrams are no sentences to put on a slide.
  const prose = section.content.replace(/^\s{0,3}(`{3,}|~{3,})[^\n]*\n[\s\S]*?(?:\n\s{0,3}\1[^\n]*|$(?![\s\S]))/gm, '');
  for (const raw of prose.split(/\n+/)) {
    const line = raw.replace(/^\s*(?:[-*+]|\d+[.)])\s+/, '').replace(/[#`*_>|]/g, ' ').trim();
    if (line === '') continue;
    let rest = line.replace(/\s+/g, ' ');
    while (rest !== '' && out.length < max) {
      const sentence = firstSentence(rest);
      out.push(sentence);
      rest = rest.slice(sentence.length).trim();
    }
    if (out.length >= max) break;
  }
  return out;
}

// Counts requests so that a retry never pushes a generation past its estimate.
class CallBudget {
  used = 0;
  constructor(readonly limit: number) {}
  spend(): void {
    this.used++;
  }
  allows(extra: number): boolean {
    return this.used + extra <= this.limit;
  }
}

export interface GeneratorDeps {
  ai: GeneratorAI;
  now?: () => Date;
  clock?: IdClock;
}

export class PresentationGenerator {
  private readonly ai: GeneratorAI;
  private readonly now: () => Date;
  private readonly clock: IdClock | undefined;

  constructor(deps: GeneratorDeps) {
    this.ai = deps.ai;
    this.now = deps.now ?? (() => new Date());
    this.clock = deps.clock;
  }

  async generateSafely(
    markdown: string,
    map: MapSource | null | undefined,
    settings: GenerationSettings,
    documentId: string | undefined,
    onProgress?: (event: GenerationProgress) => void,
    options: SafeOptions = {},
  ): Promise<Presentation> {
    onProgress?.(progress('validate'));
    const count = settings.slideCount;
    const calls = estimateCalls(count, settings.generateNotes);
    if (calls > MAX_CALLS) throw new Error(`Too many API calls (${calls}). Maximum is ${MAX_CALLS} per minute. Please reduce slide count or disable speaker notes.`);
    if (!Number.isInteger(count) || count < MIN_SLIDES || count > MAX_SLIDES) throw new Error('Slide count must be between 3 and 20.');

    onProgress?.(progress('theme'));
    const theme = themeForSetting(settings.theme);
    onProgress?.(progress('generate'));
    let deck: Presentation;
    try {
      deck = await this.generateFromContext(markdown, map, {
        documentId,
        theme,
        generateNotes: settings.generateNotes,
        maxSlides: count,
        temperature: 0.7,
        signal: options.signal,
        onSlideFallback: options.onSlideFallback,
      });
    } catch (error) {
      // A cancel is the user's own doing, not a failure to explain.
      if (isAbortError(error) || options.signal?.aborted) throw error;
      throw new Error(generationFailureMessage(error));
    }
    if (isFullThemeId(settings.theme)) {
      deck.theme.id = settings.theme;
      deck.metadata.themeId = settings.theme;
    }
    if (settings.background === 'gradient' || settings.background === 'solid') deck.metadata.background = settings.background;
    onProgress?.(progress('complete'));
    return deck;
  }

  async generateFromContext(markdown: string, map: MapSource | null | undefined, options: ContextOptions = {}): Promise<Presentation> {
    const editor = ContentAnalyzer.analyzeEditorContent(markdown);
    const mapAnalysis = map ? ContentAnalyzer.analyzeMindmapStructure(map.nodes, map.edges) : null;
    const maxSlides = Math.max(1, Math.floor(options.maxSlides ?? 15));
    const notes = options.generateNotes !== false;
    const budget = new CallBudget(estimateCalls(maxSlides, notes));
    const request = async (prompt: string, extra: AIRequestOptions): Promise<string> => {
      budget.spend();
      return this.ai.generateContent(prompt, { ...extra, signal: options.signal });
    };

    const structureText = await request(structurePrompt(editor, mapAnalysis), { temperature: options.temperature ?? 0.3, maxTokens: 2000 });
    const structure = readStructure(structureText, maxSlides);
    const planned = structure.suggestedSlides;
    const needsText = (s: SuggestedSlide) => s.type === 'content' || s.type === 'bullets';

    const slides: Slide[] = [];
    for (let index = 0; index < planned.length; index++) {
      const suggestion = planned[index];
      // What the rest of the generation may still need once this slide is built.
      const later = planned.slice(index + 1).filter(needsText).length + (notes ? planned.length : 0);
      slides.push(await this.buildSlide(suggestion, index, editor, mapAnalysis, request, () => budget.allows(1 + later), options));
    }

    if (notes) {
      for (const slide of slides) {
        if (slide.speakerNotes) continue;
        const text = await request(notesPrompt(slide.content), { temperature: 0.7, maxTokens: 400 });
        slide.speakerNotes = text.trim().slice(0, ANSWER_LIMITS.notes);
      }
    }

    const now = this.now().toISOString();
    return {
      id: presentationId(this.clock),
      title: editor.headings[0]?.text || mapAnalysis?.rootNode?.label || 'Untitled Presentation',
      slides,
      theme: cloneBasic(options.theme ?? DEFAULT_THEME),
      metadata: {
        ...(options.documentId ? { sourceDocumentId: options.documentId } : {}),
        ...(map && options.documentId ? { sourceMindmapId: options.documentId } : {}),
        createdFrom: map ? 'both' : 'editor',
        generatedBy: 'ai',
        createdAt: now,
        updatedAt: now,
      },
    };
  }

  private async buildSlide(
    suggestion: SuggestedSlide,
    order: number,
    editor: EditorAnalysis,
    map: MapAnalysis | null,
    request: (prompt: string, extra: AIRequestOptions) => Promise<string>,
    mayRetry: () => boolean,
    options: ContextOptions,
  ): Promise<Slide> {
    const base = { id: slideId(this.clock), order };
    const title = suggestion.title;
    switch (suggestion.type) {
      case 'title':
        return {
          ...base,
          layout: 'title',
          content: { title: title || editor.headings[0]?.text || map?.rootNode?.label || 'Presentation', subtitle: todayLong(this.now()) },
          transition: 'fade',
          background: { type: 'gradient', value: TITLE_GRADIENT },
        };
      case 'section':
        return { ...base, layout: 'section', content: { title }, transition: 'fade', background: { type: 'gradient', value: TITLE_GRADIENT } };
      case 'diagram':
        return { ...base, layout: 'diagram', content: { title, diagram: { type: 'mermaid', code: editor.diagrams[0]?.code || DEFAULT_DIAGRAM } }, transition: 'fade' };
      case 'mindmap':
        if (!map?.tree) throw new Error('No mindmap tree available');
        return { ...base, layout: 'mindmap', content: { title: title || 'Project Roadmap', diagram: { type: 'mindmap', code: mindmapCode(map.tree) } }, transition: 'fade' };
      default:
        break;
    }
    const section = relevantSection(editor.sections, title);
    const source = section ? section.content || null : null;
    const ask = async <T>(prompt: string, read: (text: string) => T): Promise<T | null> => {
      for (let attempt = 0; ; attempt++) {
        const text = await request(prompt, { temperature: 0.5, maxTokens: 600 });
        try {
          return read(text);
        } catch (error) {
          if (isAbortError(error)) throw error;
          if (attempt > 0 || !mayRetry()) return null;
        }
      }
    };

    if (suggestion.type === 'bullets') {
      const answer = await ask(bulletsPrompt(title, suggestion.content, source), readBulletsAnswer);
      if (answer) return { ...base, layout: 'bullets', content: { title: answer.title || title, bullets: answer.bullets }, transition: 'slide' };
      options.onSlideFallback?.(title);
      const points = sectionSentences(section, 5);
      return { ...base, layout: 'bullets', content: { title, bullets: points.length > 0 ? points : [suggestion.content || title].filter(Boolean) }, transition: 'slide' };
    }
    const answer = await ask(contentPrompt(title, suggestion.content, source), readContentAnswer);
    if (answer) {
      const slide: Slide = { ...base, layout: 'content', content: { title: answer.title || title, body: answer.body }, transition: 'slide' };
      if (answer.keyTakeaway) slide.speakerNotes = answer.keyTakeaway;
      return slide;
    }
    options.onSlideFallback?.(title);
    const sentences = sectionSentences(section, 3);
    return { ...base, layout: 'content', content: { title, body: sentences.length > 0 ? sentences.join(' ') : suggestion.content }, transition: 'slide' };
  }
}
