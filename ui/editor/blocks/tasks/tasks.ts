import { TaskItem, TaskList } from '@tiptap/extension-list';
import './tasks.css';

/**
 * Task lists as the framework draws them: a checkbox that writes `checked` only while the editor is
 * editable (and snaps back at once when it is not), "[ ] " / "[x] " input rules, Enter to split,
 * Tab to nest and Shift+Tab to lift. Only the styling is this program's.
 */
export const TaskListBlock = TaskList.extend({});

export const TaskItemBlock = TaskItem.extend({});
