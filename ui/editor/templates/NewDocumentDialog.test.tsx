// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { toast } from 'sonner';
import { NewDocumentDialog } from './NewDocumentDialog';
import { RECENT_TEMPLATES_KEY, TemplateLibrary } from './library';
import { NOT_IN_EDITOR, planNewDocument } from './newDocument';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }) }));

function memoryStore(recent?: string[]) {
  const data = new Map<string, string>(recent ? [[RECENT_TEMPLATES_KEY, JSON.stringify(recent)]] : []);
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

afterEach(() => {
  cleanup();
  vi.mocked(toast.error).mockClear();
});

function open(options: { recent?: string[]; create?: (title: string, content: string) => Promise<void>; folderName?: string | null; inFolder?: boolean } = {}) {
  const library = new TemplateLibrary(memoryStore(options.recent), () => new Date(2026, 11, 14, 9));
  const create = vi.fn(options.create ?? (async () => {}));
  const onClose = vi.fn();
  render(<NewDocumentDialog open library={library} create={create} onClose={onClose} folderName={options.folderName} inFolder={options.inFolder} />);
  return { library, create, onClose, dialog: screen.getByRole('dialog') };
}

describe('"New Document" dialog', () => {
  it('starts with up to three recent Markdown templates, then all Markdown templates', () => {
    const { dialog } = open({ recent: ['pitch-deck', 'okr-template', 'daily-journal', 'quick-notes', 'prd'] });
    expect(within(dialog).getByText('New Document')).toBeTruthy();
    const list = within(dialog).getByRole('listbox', { name: 'Templates' });
    const headings = Array.from(list.querySelectorAll('.newdoc-heading')).map((h) => h.textContent);
    expect(headings).toEqual(['Recent', 'All templates']);
    const names = within(list).getAllByRole('option').map((o) => o.querySelector('.newdoc-name')?.textContent);
    expect(names.slice(0, 3)).toEqual(['OKR Template', 'Daily Journal', 'Quick Notes']);
    // 28 Markdown templates, no mind maps or presentations.
    expect(names.slice(3)).toHaveLength(28);
    expect(names).not.toContain('Pitch Deck');
  });

  it('searches name, description and tags, and says "No templates found"', () => {
    const { dialog } = open();
    const search = within(dialog).getByLabelText('Search templates...');
    fireEvent.change(search, { target: { value: 'agile' } });
    const names = within(dialog).getAllByRole('option').map((o) => o.querySelector('.newdoc-name')?.textContent);
    expect(names).toEqual(['Document', 'Daily Standup', 'Sprint Planning', 'Sprint Retrospective']);
    fireEvent.change(search, { target: { value: 'zzzz' } });
    expect(within(dialog).getByText('No templates found')).toBeTruthy();
  });

  it('creates a blank document with Enter in the name field, cleaning the name', async () => {
    const { dialog, create, onClose } = open();
    const field = within(dialog).getByLabelText('Document name (optional)');
    fireEvent.change(field, { target: { value: 'Plan: Q1/Q2' } });
    fireEvent.submit(field);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(create).toHaveBeenCalledWith('Plan- Q1-Q2', '# Plan- Q1-Q2\n\n');
  });

  it('creates the chosen template, titled with its name, and remembers it', async () => {
    const { dialog, create, library } = open();
    fireEvent.click(within(dialog).getByText('1:1 Meeting'));
    // Enter creates the current choice, not a blank document.
    fireEvent.submit(within(dialog).getByLabelText('Document name (optional)'));
    await waitFor(() => expect(create).toHaveBeenCalledTimes(1));
    const [title, content] = create.mock.calls[0];
    expect(title).toBe('1-1 Meeting');
    expect(content).toMatch(/^# 1:1 Meeting/);
    expect(library.recentIds()[0]).toBe('one-on-one');
  });

  it('stays open with the error when creation fails', async () => {
    const { dialog, onClose } = open({ create: async () => Promise.reject(new Error('Disk full')) });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create Document' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Disk full'));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('names the folder it creates in', () => {
    open({ folderName: 'Projects' });
    expect(screen.getByText('New Document in Projects')).toBeTruthy();
    cleanup();
    open({ inFolder: true, folderName: null });
    expect(screen.getByText('New Document in folder')).toBeTruthy();
  });

  it('refuses a template the document editor cannot open, and defaults the title', () => {
    const library = new TemplateLibrary(memoryStore());
    expect(() => planNewDocument({ kind: 'template', template: library.byId('pitch-deck')! }, '', library)).toThrow(NOT_IN_EDITOR);
    expect(planNewDocument({ kind: 'blank' }, '???', library)).toEqual({ title: 'Untitled Document', content: '# Untitled Document\n\n' });
    expect(planNewDocument({ kind: 'template', template: library.byId('quick-notes')! }, '  ', library).title).toBe('Quick Notes');
  });
});
