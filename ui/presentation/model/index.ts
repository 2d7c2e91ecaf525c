export * from './types';
export * from './ids';
export * from './themes';
export * from './safeValues';
export * from './deck';
export * from './slideOps';
export * from './timer';
export { ContentAnalyzer, diagramKind, firstSentence, countWords, type EditorAnalysis, type MapAnalysis, type MapTreeNode, type MapNodeInput, type MapEdgeInput, type SectionInfo } from './ContentAnalyzer';
export { ImageSuggestionService, keywordsOf, themePhrase, pictureSeed, codeSum, type ImageSuggestion } from './ImageSuggestionService';
