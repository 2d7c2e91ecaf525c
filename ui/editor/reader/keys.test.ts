import { describe, expect, it } from 'vitest';
import { readerKeyAction, type ReadingMode } from './keys';

describe('reader keys', () => {
  it.each<[string, ReadingMode, boolean, object | null, { ctrlKey?: boolean; inField?: boolean }?]>([
    ['Escape', 'read', true, { kind: 'close-settings' }],
    ['Escape', 'voice', false, { kind: 'close' }],
    ['Escape', 'read', false, { kind: 'close' }, { inField: true }],
    [' ', 'voice', false, { kind: 'play-pause' }],
    [' ', 'auto', false, { kind: 'play-pause' }],
    [' ', 'read', false, null],
    [' ', 'auto', false, null, { inField: true }],
    ['+', 'voice', false, { kind: 'rate', by: 0.25 }],
    ['=', 'auto', false, { kind: 'pace', by: 25 }],
    ['-', 'voice', false, { kind: 'rate', by: -0.25 }],
    ['_', 'auto', false, { kind: 'pace', by: -25 }],
    ['ArrowUp', 'voice', false, { kind: 'rate', by: 0.25 }],
    ['ArrowUp', 'auto', false, { kind: 'pace', by: 50 }],
    ['ArrowDown', 'auto', false, { kind: 'pace', by: -50 }],
    ['ArrowRight', 'voice', false, { kind: 'segment', by: 1 }],
    ['ArrowLeft', 'auto', false, { kind: 'words', by: -20 }],
    ['ArrowRight', 'read', false, null],
    ['r', 'voice', false, { kind: 'stop' }],
    ['R', 'auto', false, { kind: 'reset' }],
    ['r', 'auto', false, null, { ctrlKey: true }],
    ['s', 'read', false, { kind: 'toggle-settings' }],
    ['S', 'voice', true, { kind: 'toggle-settings' }],
    ['s', 'read', false, null, { ctrlKey: true }],
    ['s', 'read', false, null, { inField: true }],
    ['x', 'auto', false, null],
  ])('%j in %s mode (settings open: %s) → %j', (key, mode, settingsOpen, action, extra = {}) => {
    expect(readerKeyAction({ key, ...extra }, mode, settingsOpen)).toEqual(action);
  });
});
