/** The data fields each kind edits in place (a kind not listed edits its label). */
export interface EditField {
  key: string;
  label: string;
  multiline?: boolean;
  number?: boolean;
}

const f = (key: string, label: string, extra: Partial<EditField> = {}): EditField => ({ key, label, ...extra });
const LABEL = f('label', 'Label');

export const EDIT_FIELDS: Record<string, EditField[]> = {
  text: [f('label', 'Text', { multiline: true })],
  note: [f('label', 'Note', { multiline: true })],
  icon: [f('icon', 'Icon'), f('color', 'Colour')],
  image: [f('imageUrl', 'Image address'), f('label', 'Caption')],
  code: [f('language', 'Language'), f('code', 'Code', { multiline: true })],
  embed: [f('embedUrl', 'Video address or id'), f('embedType', 'youtube or vimeo')],
  mermaid: [LABEL, f('code', 'Mermaid', { multiline: true })],
  api: [LABEL, f('method', 'Method')],
  math: [f('formula', 'Formula (LaTeX)'), f('result', 'Result')],
  counter: [LABEL, f('value', 'Value', { number: true }), f('step', 'Step', { number: true })],
  link: [LABEL, f('url', 'Address'), f('description', 'Description')],
  quote: [f('quote', 'Quote', { multiline: true }), f('author', 'Author')],
  route: [LABEL, f('path', 'Path')],
  sticker: [f('emoji', 'Emoji')],
  connector: [f('color', 'Colour')],
  progress: [LABEL, f('value', 'Value', { number: true }), f('max', 'Maximum', { number: true })],
  statusBadge: [LABEL, f('status', 'Status')],
  techIcon: [LABEL, f('iconId', 'Icon id')],
  comment: [LABEL, f('status', 'Status')],
};

export function editFields(type: string): EditField[] {
  return EDIT_FIELDS[type] ?? [LABEL];
}
