// The panel's typed-request modes: the instructions sent before the document, and how
// each answer is read.

import { isRecord, parseJsonObject } from '../json/jsonInText';

export type PanelMode = 'corrections' | 'suggestions' | 'yolo';

export interface ModeInfo {
  id: PanelMode;
  label: string;
  description: string;
  placeholder: string;
  chips: readonly string[];
}

export const MODES: readonly ModeInfo[] = [
  { id: 'corrections', label: 'Corrections', description: 'Fix grammar, spelling, punctuation', placeholder: 'Describe what to fix or just press Enter to auto-correct...', chips: [] },
  {
    id: 'suggestions',
    label: 'Suggestions',
    description: 'Get writing improvement ideas',
    placeholder: 'What aspect should I analyze? (clarity, tone, structure...)',
    chips: ['Improve clarity', 'Make it more concise', 'Improve professional tone', 'Add more detail'],
  },
  {
    id: 'yolo',
    label: 'YOLO',
    description: 'Create files & folders autonomously',
    placeholder: 'What should I create? Use @filename to reference files...',
    chips: ['Create documentation structure', 'Generate API docs from code', 'Create README template', 'Organize files into folders'],
  },
];

export const CORRECTIONS_TEXT = `You are a precise grammar and spelling assistant for markdown documents.

TASK: Analyze the provided text and fix ALL grammar, spelling, and punctuation errors.

RULES:
- Fix errors but preserve the author's voice and style
- Don't change technical terms, code blocks, or proper nouns
- Keep markdown formatting intact
- Return ONLY the corrected text, no explanations

If there are no errors, return the original text unchanged.`;

export const SUGGESTIONS_TEXT = `You are a writing coach providing structured feedback on markdown documents.

TASK: Analyze the text and provide suggestions for improvement.

RESPONSE FORMAT (JSON):
{"suggestions": [{"original": "text from the document", "suggestion": "improved text", "reason": "why it is better"}], "overallScore": 8, "summary": "one-sentence overall assessment"}

Focus on: clarity, conciseness, tone, structure, and engagement.`;

export function correctionsPrompt(markdown: string, instructions: string): string {
  const extra = instructions.trim() ? `\n\nADDITIONAL INSTRUCTIONS: ${instructions.trim()}` : '';
  return `${CORRECTIONS_TEXT}\n\nTEXT TO CORRECT:\n${markdown}${extra}`;
}

export function suggestionsPrompt(plainText: string, focus: string): string {
  const extra = focus.trim() ? `\n\nFOCUS ON: ${focus.trim()}` : '';
  return `${SUGGESTIONS_TEXT}\n\nTEXT TO ANALYZE:\n${plainText}${extra}\n\nRespond with valid JSON only.`;
}

export interface Suggestion {
  original: string;
  suggestion: string;
  reason: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

/** readSuggestions reads the suggestions of an answer; prose becomes one suggestion carrying it all. */
export function readSuggestions(answer: string): Suggestion[] {
  try {
    const value = parseJsonObject<{ suggestions: unknown[] }>(answer, { shape: (v): v is { suggestions: unknown[] } => isRecord(v) && Array.isArray(v.suggestions) });
    return value.suggestions.filter(isRecord).map((s) => ({ original: text(s.original), suggestion: text(s.suggestion), reason: text(s.reason) }));
  } catch {
    return [{ original: '', suggestion: answer, reason: 'AI suggestion' }];
  }
}
