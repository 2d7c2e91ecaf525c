export { sanitizeHtml, ALLOWED_DATA_ATTRIBUTES } from './sanitizeHtml';
export { getEmbedHosts, configureEmbedHosts, resetEmbedHosts } from './embedHosts';
export type { EmbedHosts } from './embedHosts';
export { sanitizeDiagramSvg, scopeDiagramCss } from './sanitizeDiagramSvg';
