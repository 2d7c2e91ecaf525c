// Style values that come from stored decks reach inline styles only through these
// checks: a value either is a plain colour, font name or colour gradient, or it is
// dropped. Nothing here can carry `url(`, `expression(`, a semicolon or a quote.

const NUMBER = String.raw`-?(?:\d+(?:\.\d+)?|\.\d+)`;
const COLOR_FN = new RegExp(String.raw`^(rgba?|hsla?)\(\s*${NUMBER}(?:%|deg)?(?:\s*[,/ ]\s*${NUMBER}%?){2,3}\s*\)$`, 'i');
const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

export function isSafeColor(value: unknown): value is string {
  return typeof value === 'string' && value.length <= 64 && (HEX.test(value.trim()) || COLOR_FN.test(value.trim()));
}

export function isSafeFont(value: unknown): value is string {
  return typeof value === 'string' && /^[A-Za-z0-9 -]{1,60}$/.test(value) && value.trim() !== '';
}

// Splits at commas outside parentheses.
function topLevelParts(text: string): string[] | null {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '(') depth++;
    else if (ch === ')') {
      depth--;
      if (depth < 0) return null;
    } else if (ch === ',' && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  if (depth !== 0) return null;
  parts.push(text.slice(start).trim());
  return parts;
}

const DIRECTION = /^(?:-?\d+(?:\.\d+)?deg|to (?:left|right|top|bottom)(?: (?:left|right|top|bottom))?)$/i;

function isColorStop(part: string): boolean {
  const match = /^(.*?)(?:\s+(-?\d+(?:\.\d+)?)%)?$/.exec(part);
  return !!match && isSafeColor(match[1].trim());
}

export function isSafeGradient(value: unknown): value is string {
  if (typeof value !== 'string' || value.length > 400) return false;
  const match = /^linear-gradient\((.*)\)$/i.exec(value.trim());
  if (!match) return false;
  const parts = topLevelParts(match[1]);
  if (!parts || parts.length < 2) return false;
  const stops = DIRECTION.test(parts[0]) ? parts.slice(1) : parts;
  return stops.length >= 2 && stops.every(isColorStop);
}

/** A slide or theme background: a colour or a linear gradient of colours. */
export function isSafeBackground(value: unknown): value is string {
  return isSafeColor(value) || isSafeGradient(value);
}

const DATA_IMAGE = /^data:image\/(?:png|jpeg|gif|webp|svg\+xml)(?:;charset=utf-8)?(?:;base64)?,/i;
export const MAX_IMAGE_URL = 2_000_000;

/** Pictures a slide may show: https addresses and inline image data. */
export function isSafeImageUrl(value: unknown): value is string {
  if (typeof value !== 'string' || value.length > MAX_IMAGE_URL) return false;
  if (DATA_IMAGE.test(value)) return true;
  try {
    return new URL(value).protocol === 'https:';
  } catch {
    return false;
  }
}
