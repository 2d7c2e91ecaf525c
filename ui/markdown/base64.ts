// Standard-alphabet Base64 with "=" fill, the form collaborative states take
// inside JSON and local storage. Chunked so large states do not overflow the
// argument limit of String.fromCharCode.

const CHUNK = 0x8000;

/** binaryToBase64 encodes bytes as Base64. */
export function binaryToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  }
  return btoa(binary);
}

/** base64ToBinary decodes Base64 to bytes; throws on text that is not Base64. */
export function base64ToBinary(base64: string): Uint8Array {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
