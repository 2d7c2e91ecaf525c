// The panel's quick actions: what each asks the model, and whether its answer is
// reviewed change by change or shown as a preview to apply.

export type QuickActionId = 'proofread' | 'fix-grammar' | 'improve' | 'simplify' | 'expand' | 'summarize';

export interface QuickAction {
  id: QuickActionId;
  label: string;
  description: string;
  systemPrompt: string;
  userPromptPrefix: string;
  isCorrection: boolean;
}

export const QUICK_ACTIONS: readonly QuickAction[] = [
  {
    id: 'proofread',
    label: 'Proofread',
    description: 'Fix typos and grammar errors',
    systemPrompt: 'You are a meticulous proofreader. Fix all spelling, grammar, and punctuation errors. Do NOT change the meaning, tone, or style. Return ONLY the corrected text with no explanations.',
    userPromptPrefix: 'Proofread and fix errors in this text:\n\n',
    isCorrection: true,
  },
  {
    id: 'fix-grammar',
    label: 'Fix Grammar',
    description: 'Correct grammatical issues',
    systemPrompt: 'You are a grammar expert. Fix all grammatical issues including subject-verb agreement, tense consistency, article usage, and sentence structure. Preserve the original meaning and style. Return ONLY the corrected text with no explanations.',
    userPromptPrefix: 'Fix all grammar issues in this text:\n  ',
    isCorrection: true,
  },
  {
    id: 'improve',
    label: 'Improve',
    description: 'Enhance clarity and readability',
    systemPrompt: 'You are an expert editor. Improve the writing for clarity, readability, and flow while preserving the original meaning and voice. Make the text more engaging and professional. Return ONLY the improved text with no explanations.',
    userPromptPrefix: 'Improve the clarity and readability of this text:\n  ',
    isCorrection: false,
  },
  {
    id: 'simplify',
    label: 'Simplify',
    description: 'Make text simpler and clearer',
    systemPrompt: 'You are a plain language expert. Simplify the text to make it easier to understand. Use shorter sentences, simpler words, and clearer structure. Remove jargon and unnecessary complexity. Return ONLY the simplified text with no explanations.',
    userPromptPrefix: 'Simplify this text for a general audience:\n  ',
    isCorrection: false,
  },
  {
    id: 'expand',
    label: 'Expand',
    description: 'Add more detail and depth',
    systemPrompt: 'You are a skilled writer. Expand the text with more detail, examples, and explanations while maintaining the original voice and topic. Make it more comprehensive and informative. Return ONLY the expanded text with no explanations.',
    userPromptPrefix: 'Expand this text with more detail:\n  ',
    isCorrection: false,
  },
  {
    id: 'summarize',
    label: 'Summarize',
    description: 'Create a concise summary',
    systemPrompt: 'You are an expert at summarization. Create a concise summary that captures all key points. Be brief but thorough. Return ONLY the summary with no explanations.',
    userPromptPrefix: 'Summarize the key points of this text:\n\n',
    isCorrection: false,
  },
];

export const NO_CORRECTIONS_NEEDED = 'No corrections needed — your text looks good!';
