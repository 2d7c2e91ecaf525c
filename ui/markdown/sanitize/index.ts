export { sanitizeHtml, ALLOWED_DATA_ATTRIBUTES } from './sanitizeHtml';
export { getEmbedHosts, configureEmbedHosts, resetEmbedHosts } from './embedHosts';
export type { EmbedHosts } from './embedHosts';
export { sanitizeDiagramSvg, scopeDiagramCss } from './sanitizeDiagramSvg';
export { cssFetches, filterDeclarations } from './cssFetch';
export {
  ASSET_REFERENCE,
  isAllowedImageSource,
  isAllowedLinkTarget,
  isRemoteImageSource,
  onRemoteImagesChange,
  remoteImagesAllowed,
  setRemoteImagesAllowed,
} from './addressRules';
