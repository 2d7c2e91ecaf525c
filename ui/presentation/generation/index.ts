export * from './PresentationGenerator';
export { readStructure, readContentAnswer, readBulletsAnswer, ANSWER_LIMITS, type SuggestedSlide } from './answers';
export { structurePrompt, contentPrompt, bulletsPrompt, notesPrompt, STRUCTURE_RULES } from './prompts';
