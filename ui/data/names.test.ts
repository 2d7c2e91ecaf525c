import { describe, expect, it } from 'vitest';
import { clampServiceTitle, sanitizeEntryName, uniqueSiblingName, validateEntryName } from './names';

describe('sanitizeEntryName', () => {
  it.each([
    ['  ..My: Notes?  ', 'My Notes'],
    ['..:?abc', 'abc'],
    ['a<b>c:d"e/f\\g|h?i*j', 'abcdefghij'],
    ['tab\there\u0001x', 'tabherex'],
    ['many    spaces  and', 'many spaces and'],
    ['line\nbreak', 'linebreak'], // control characters go before whitespace is collapsed
    ['trailing dots...', 'trailing dots'],
    ['COM1', 'COM1_'],
    ['com1', 'com1_'],
    ['Com1', 'Com1_'],
    ['lpt9', 'lpt9_'],
    ['nul', 'nul_'],
    ['COM10', 'COM10'],
    ['CON.txt', 'CON.txt'],
    ['x'.repeat(40), 'x'.repeat(30)],
    ['abcdefghijklmnopqrstuvwxyz012 456789', 'abcdefghijklmnopqrstuvwxyz012'], // cut then trimmed
    ['', ''],
    ['???', ''],
  ])('%j -> %j', (input, expected) => expect(sanitizeEntryName(input)).toBe(expected));
});

describe('validateEntryName', () => {
  it.each([
    ['', 'Name cannot be empty'],
    ['   ', 'Name cannot be empty'],
    ['x'.repeat(31), 'Name must be 30 characters or fewer'],
    ['  ' + 'x'.repeat(30) + '  ', null],
    ['a:b', 'Name cannot contain < > : " / \\ | ? *'],
    ['a\u0007b', 'Name cannot contain < > : " / \\ | ? *'],
    ['aux', 'That name is reserved by the system'],
    ['LPT1', 'That name is reserved by the system'],
    ['Notes', null],
  ])('%j -> %j', (input, expected) => expect(validateEntryName(input)).toBe(expected));
});

describe('uniqueSiblingName', () => {
  it.each([
    ['Notes', [], 'Notes'],
    ['Notes', ['Other'], 'Notes'],
    ['notes', ['Notes'], 'notes (2)'],
    ['NOTES', ['notes', 'Notes (2)'], 'NOTES (3)'], // case-insensitive, "(2)" taken too
    ['Notes', ['  notes  ', 'NOTES (2)', 'notes (3)'], 'Notes (4)'],
    ['Doc: A', ['Doc A'], 'Doc A (2)'], // sanitised before comparing
    ['???', ['???'], ''], // empty stays empty
  ])('%j among %j -> %j', (wanted, siblings, expected) => expect(uniqueSiblingName(wanted, siblings)).toBe(expected));

  it('keeps a title when the entry itself is left out of the siblings', () => {
    const docs = [
      { id: 'a', title: 'Plan' },
      { id: 'b', title: 'Plan (2)' },
    ];
    const siblingsOfA = docs.filter((d) => d.id !== 'a').map((d) => d.title);
    expect(uniqueSiblingName('Plan', siblingsOfA)).toBe('Plan');
  });
});

describe('clampServiceTitle', () => {
  it.each([
    ['Short', 'Short'],
    ['', 'Untitled'],
    [undefined, 'Untitled'],
    [42, 'Untitled'],
    ['a'.repeat(250), 'a'.repeat(200)],
    ['a'.repeat(198) + '   tail', 'a'.repeat(198)],
  ])('%j -> %j', (input, expected) => expect(clampServiceTitle(input)).toBe(expected));
});
