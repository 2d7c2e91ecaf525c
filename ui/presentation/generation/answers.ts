// Shape checks for the model's answers. An answer is untrusted text: only values of
// the expected types and sizes are kept, and prototype keys are dropped while parsing.
import { parseJsonObject, isRecord } from '../../ai/json/jsonInText';
import { GENERATED_SLIDE_TYPES, type GeneratedSlideType } from '../model/types';

export const ANSWER_LIMITS = { title: 200, purpose: 1000, body: 2000, takeaway: 1000, bullet: 200, bullets: 5, notes: 2000, suggestions: 100 } as const;

export const NO_VALID_JSON = 'No valid JSON found in AI response';
export const PARSE_FAILED = 'Failed to parse AI response';
export const INVALID_STRUCTURE = 'The AI response did not describe any slides';

export interface SuggestedSlide {
  type: GeneratedSlideType;
  title: string;
  content: string;
}

export interface SlideStructure {
  suggestedSlides: SuggestedSlide[];
  totalSlides: number;
}

const clip = (v: unknown, max: number): string => (typeof v === 'string' ? v.trim().slice(0, max) : '');

/** Fences are removed when the answer has any; then the first `{` to the last `}` is read. */
function readObject(text: string, notFound: string): Record<string, unknown> {
  try {
    return parseJsonObject(text, { stripFences: text.includes('```'), notFoundMessage: notFound, invalidMessage: notFound });
  } catch {
    // A span that does not parse (an answer cut off mid-object) counts as no answer.
    throw new Error(notFound);
  }
}

export function readStructure(text: string, maxSlides: number): SlideStructure {
  const value = readObject(text, NO_VALID_JSON);
  if (!Array.isArray(value.suggestedSlides)) throw new Error(INVALID_STRUCTURE);
  const slides = value.suggestedSlides
    .slice(0, ANSWER_LIMITS.suggestions)
    .filter(isRecord)
    .map((s) => ({
      // A type outside the list is built as a content slide.
      type: (GENERATED_SLIDE_TYPES as readonly unknown[]).includes(s.type) ? (s.type as GeneratedSlideType) : 'content',
      title: clip(s.title, ANSWER_LIMITS.title),
      content: clip(s.content, ANSWER_LIMITS.purpose),
    }));
  if (slides.length === 0) throw new Error(INVALID_STRUCTURE);
  const kept = slides.slice(0, Math.max(1, maxSlides));
  const total = typeof value.totalSlides === 'number' && Number.isFinite(value.totalSlides) ? value.totalSlides : kept.length;
  return { suggestedSlides: kept, totalSlides: slides.length > kept.length ? kept.length : Math.min(total, kept.length) };
}

export interface ContentAnswer {
  title: string;
  body: string;
  keyTakeaway: string;
}

export function readContentAnswer(text: string): ContentAnswer {
  const value = readObject(text, PARSE_FAILED);
  if (typeof value.body !== 'string' || value.body.trim() === '' || value.body.length > ANSWER_LIMITS.body) throw new Error(PARSE_FAILED);
  if (value.title !== undefined && typeof value.title !== 'string') throw new Error(PARSE_FAILED);
  if (value.keyTakeaway !== undefined && typeof value.keyTakeaway !== 'string') throw new Error(PARSE_FAILED);
  return { title: clip(value.title, ANSWER_LIMITS.title), body: value.body.trim(), keyTakeaway: clip(value.keyTakeaway, ANSWER_LIMITS.takeaway) };
}

export interface BulletsAnswer {
  title: string;
  bullets: string[];
}

export function readBulletsAnswer(text: string): BulletsAnswer {
  const value = readObject(text, PARSE_FAILED);
  const bullets = value.bullets;
  if (!Array.isArray(bullets) || bullets.length === 0 || bullets.length > ANSWER_LIMITS.bullets) throw new Error(PARSE_FAILED);
  if (!bullets.every((b) => typeof b === 'string' && b.trim() !== '' && b.length <= ANSWER_LIMITS.bullet)) throw new Error(PARSE_FAILED);
  if (value.title !== undefined && typeof value.title !== 'string') throw new Error(PARSE_FAILED);
  return { title: clip(value.title, ANSWER_LIMITS.title), bullets: (bullets as string[]).map((b) => b.trim()) };
}
