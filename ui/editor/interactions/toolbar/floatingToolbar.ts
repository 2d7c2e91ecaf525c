import type { EditorState } from '@tiptap/pm/state';
import { TextSelection } from '@tiptap/pm/state';

export type ToolbarMark = 'bold' | 'italic' | 'underline' | 'strike' | 'code' | 'highlight' | 'superscript' | 'subscript';

export interface ToolbarButton {
  mark: ToolbarMark;
  label: (apple: boolean) => string;
}

const withKey = (name: string, key: string) => (apple: boolean) => `${name} (${apple ? 'Cmd' : 'Ctrl'}+${key})`;
const plain = (name: string) => () => name;

/** The mark buttons in order, with the groups the dividers separate. */
export const MARK_GROUPS: readonly (readonly ToolbarButton[])[] = [
  [
    { mark: 'bold', label: withKey('Bold', 'B') },
    { mark: 'italic', label: withKey('Italic', 'I') },
    { mark: 'underline', label: withKey('Underline', 'U') },
    { mark: 'strike', label: plain('Strikethrough') },
  ],
  [
    { mark: 'code', label: plain('Code') },
    { mark: 'highlight', label: plain('Highlight') },
  ],
  [
    { mark: 'superscript', label: plain('Superscript (x²)') },
    { mark: 'subscript', label: plain('Subscript (H₂O)') },
  ],
];

/** The toolbar shows for a non-empty text selection holding at least one character, in an editable editor. */
export function showsFloatingToolbar(state: EditorState, editable: boolean): boolean {
  const { selection } = state;
  if (!editable || selection.empty || !(selection instanceof TextSelection)) return false;
  return state.doc.textBetween(selection.from, selection.to, '').length > 0;
}
