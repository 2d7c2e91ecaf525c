// The store's names for the Markdown module's Base64 of collaborative states.
export { binaryToBase64 as bytesToBase64, base64ToBinary as base64ToBytes } from '../../markdown/base64';
