export { markdownToHtml, renderInlineMarkdown, createMarkdownRenderer, createMarkdownParser, ERROR_HTML } from './markdownToHtml';
export type { MarkdownReaderOptions, MarkdownRenderer } from './markdownToHtml';
export { editorJsonToMarkdown } from './editorJsonToMarkdown';
export { htmlToMarkdown, convertHtmlByRules } from './htmlToMarkdown';
export type { JsonSource } from './htmlToMarkdown';
export {
  serializeYjsToHtml,
  serializeYjsBinary,
  binaryToBase64,
  base64ToBinary,
  createSnapshotPayload,
  yjsToEditorJson,
  yjsToMarkdown,
  baseMarkName,
  CONTENT_FRAGMENT,
} from './yjs';
export type { SnapshotPayload } from './yjs';
export { escapeAttribute } from './attributes';
export { isKeptHtml } from './rules/keptHtml';
export { EMOJI } from './emoji';
export type { EditorNode, EditorMark } from './types';
