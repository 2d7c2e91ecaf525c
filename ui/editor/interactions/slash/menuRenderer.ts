import type { PluginKey } from '@tiptap/pm/state';
import { exitSuggestion, type SuggestionKeyDownProps, type SuggestionOptions, type SuggestionProps } from '@tiptap/suggestion';
import { isKeptByOpenMenu } from '../shortcuts/menuKeys';

/** A drawn suggestion menu: the slash menu and the document-link menu share this life. */
export interface SuggestionMenu<I> {
  readonly element: HTMLElement;
  update(props: SuggestionProps<I, I>): void;
  keyDown(event: KeyboardEvent): boolean;
}

/**
 * The renderer a suggestion plugin takes: the menu is made when the trigger starts, placed in the
 * page's container (the body without one), closed by Escape and removed when the suggestion ends.
 */
export function suggestionMenuRenderer<I>(
  create: () => SuggestionMenu<I>,
  pluginKey: PluginKey,
  container?: () => HTMLElement,
): NonNullable<SuggestionOptions<I, I>['render']> {
  return () => {
    let menu: SuggestionMenu<I> | null = null;
    return {
      onStart: (props) => {
        menu = create();
        (container?.() ?? document.body).append(menu.element);
        menu.update(props);
      },
      onUpdate: (props) => menu?.update(props),
      onKeyDown: ({ event, view }: SuggestionKeyDownProps) => {
        if (!menu) return false;
        // Taken (and so marked handled) without effect: window listeners leave handled keys alone.
        if (isKeptByOpenMenu(event)) return true;
        if (event.key === 'Escape') {
          exitSuggestion(view, pluginKey);
          return true;
        }
        return menu.keyDown(event);
      },
      onExit: () => {
        menu?.element.remove();
        menu = null;
      },
    };
  };
}
