// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../editor/testing/editorFixture';
import { fakeAiService, type FakeAiReply } from '../testing/fakeAi';
import { AIAssistantPanel } from './AIAssistantPanel';
import { libraryFixture, planAnswer, scriptedModel } from '../testing/agentFixture';

const makeEditor = setupTestEditors({ attached: true });
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const plain = (editor: Editor) => editor.state.doc.textBetween(0, editor.state.doc.content.size, '\n');

function mount(html: string, answer: (prompt: string, signal?: AbortSignal) => FakeAiReply) {
  const editor = makeEditor();
  editor.commands.setContent(html);
  const ai = fakeAiService((req, signal) => answer(req.prompt, signal));
  const onSignIn = vi.fn();
  render(<AIAssistantPanel editor={editor} service={ai.service} onSignIn={onSignIn} confirm={() => true} />);
  return { editor, ai, onSignIn };
}

const openWithShortcut = () => act(() => void fireEvent.keyDown(window, { key: 'j', ctrlKey: true }));

describe('the assistant panel', () => {
  it('Mod+J opens it; Proofread of a selection, accept 1 and 3, Done gives the exact text and one undo step', async () => {
    const { editor } = mount('<p>Teh cat sat on teh mat and recieved a gift.</p>', (p) =>
      p.split('\n\n')[1]!.replace('Teh', 'The').replace('teh', 'the').replace('recieved', 'received'),
    );
    expect(screen.getByText(/Ask AI to edit/)).toBeTruthy();
    openWithShortcut();
    editor.commands.setTextSelection({ from: 1, to: editor.state.doc.content.size - 1 });
    await screen.findByText('Selection active');
    fireEvent.click(screen.getByText('Proofread'));
    await screen.findByText('Change 1 of 3');
    expect(editor.state.doc.textBetween(editor.state.selection.from, editor.state.selection.to)).toBe('Teh');
    fireEvent.click(screen.getByText('Accept'));
    await screen.findByText('Change 2 of 3');
    fireEvent.click(screen.getByLabelText('Next change'));
    fireEvent.click(screen.getByText('Accept'));
    fireEvent.click(screen.getByText('Done'));
    expect(plain(editor)).toBe('The cat sat on teh mat and received a gift.');
    editor.commands.undo();
    expect(plain(editor)).toBe('Teh cat sat on teh mat and recieved a gift.');
  });

  it('Escape cancels a slow answer and its late result is ignored', async () => {
    let release!: () => void;
    const { editor, ai } = mount('<p>Teh text.</p>', (p) => new Promise((resolve) => (release = () => resolve(p.split('\n\n')[1]!.replace('Teh', 'The')))));
    openWithShortcut();
    fireEvent.click(screen.getByText('Proofread'));
    await screen.findByText('Processing...');
    expect(ai.requests).toHaveLength(1);
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(screen.queryByText('Processing...')).toBeNull();
    release();
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByText(/Change 1 of/)).toBeNull();
    expect(plain(editor)).toBe('Teh text.');
  });

  it('shows a hostile answer inertly in the preview', async () => {
    mount('<p>text</p>', () => '<img src="x" onerror="window.__pwned=1"> [x](javascript:alert(1)) ![a](https://evil.example/p.png)');
    openWithShortcut();
    fireEvent.click(screen.getByText('Expand'));
    await screen.findByText('Expand Preview');
    const body = document.querySelector('.ai-preview-body')!;
    expect(body.querySelector('[onerror]')).toBeNull();
    expect(body.querySelector('a[href^="javascript"]')).toBeNull();
    expect(body.querySelector('img[src^="https://evil"]')).toBeNull();
    expect(body.querySelector('a[href="https://evil.example/p.png"]')).toBeTruthy();
  });

  it('corrections mode with nothing to correct leaves the document alone', async () => {
    const { editor } = mount('<p>Fine text.</p>', () => 'Fine text.');
    openWithShortcut();
    fireEvent.keyDown(screen.getByLabelText('AI request'), { key: 'Enter' });
    await screen.findByText('No corrections needed!');
    expect(plain(editor)).toBe('Fine text.');
  });

  it('suggestions mode reads JSON or keeps prose as one suggestion', async () => {
    mount('<p>Some text.</p>', () => 'Just write shorter sentences.');
    openWithShortcut();
    fireEvent.click(screen.getByRole('tab', { name: 'Suggestions' }));
    fireEvent.click(screen.getByText('Improve clarity'));
    expect((screen.getByLabelText('AI request') as HTMLTextAreaElement).value).toBe('Improve clarity');
    fireEvent.keyDown(screen.getByLabelText('AI request'), { key: 'Enter' });
    await screen.findByText('Found 1 suggestions');
    expect(screen.getByText('Just write shorter sentences.')).toBeTruthy();
    expect(screen.getByText('AI suggestion')).toBeTruthy();
  });

  it('signed out, it offers sign-in instead of sending anything', async () => {
    const { ai, onSignIn } = mount('<p>x</p>', () => 'x');
    ai.local.removeItem('cognito_access_token');
    ai.local.removeItem('auth_token');
    openWithShortcut();
    fireEvent.click(await screen.findByText('Sign in'));
    expect(onSignIn).toHaveBeenCalled();
    expect(ai.requests).toHaveLength(0);
  });
});

describe('the panel in YOLO mode', () => {
  async function mountAgent(planner: () => string) {
    for (const level of ['log', 'warn'] as const) vi.spyOn(console, level).mockImplementation(() => {});
    const fixture = await libraryFixture();
    const target = await fixture.service.createFolder({ workspaceId: fixture.workspaceId, name: 'My Projects' });
    await fixture.service.createFolder({ workspaceId: fixture.workspaceId, name: 'My' });
    const ai = scriptedModel({ planner });
    const editor = makeEditor();
    render(<AIAssistantPanel editor={editor} service={ai.service} onSignIn={() => {}} workspaceId={fixture.workspaceId} library={fixture.service} />);
    openWithShortcut();
    fireEvent.click(screen.getByRole('tab', { name: 'YOLO' }));
    return { ...fixture, target, ai };
  }
  const input = () => screen.getByLabelText('AI request') as HTMLTextAreaElement;
  const type = (text: string) => fireEvent.change(input(), { target: { value: text, selectionStart: text.length } });

  it('picks a folder with @, shows the plan, and Accept & Create puts everything inside it', async () => {
    const { db, target, ai } = await mountAgent(() =>
      planAnswer({ title: 'Guide', structure: [{ type: 'folder', path: 'guide', name: 'Guide' }, { type: 'document', path: 'guide/start', name: 'Start' }, { type: 'document', path: 'old', name: 'Old', action: 'skip' }] }),
    );
    type('Create documentation structure in @proj');
    await screen.findByRole('option', { name: /My Projects/ });
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(input().value).toBe('Create documentation structure in @My Projects ');
    fireEvent.keyDown(input(), { key: 'Enter' });
    const plan = await screen.findByRole('group', { name: 'Plan Ready' });
    expect(plan.textContent).toContain('1 folder, 1 document');
    expect(plan.textContent).toContain('Everything is created inside the folder "My Projects".');
    expect(screen.getByText('Plan ready with 2 items')).toBeTruthy();
    expect(ai.requests[0]!.prompt).toContain('--- 📁 FOLDER: @My Projects ---');
    fireEvent.click(screen.getByRole('button', { name: 'Accept & Create' }));
    await screen.findByText('✅ Plan executed! Created 2 items.');
    const guide = (await db.folders.where('parentId').equals(target.id).toArray()).map((f) => f.name);
    expect(guide).toEqual(['Guide']);
    const docs = await db.documents.where('workspaceId').equals(target.workspaceId).toArray();
    expect(docs.filter((d) => ['Start', 'Old'].includes(d.title)).map((d) => d.title)).toEqual(['Start']);
    expect(screen.queryByRole('group', { name: 'Plan Ready' })).toBeNull();
  });

  it('Cancel drops the plan and creates nothing; no workspace means no agent', async () => {
    const { db, workspaceId } = await mountAgent(() => planAnswer({ structure: [{ type: 'document', path: 'a', name: 'Alpha' }] }));
    type('make one doc');
    fireEvent.keyDown(input(), { key: 'Enter' });
    await screen.findByRole('group', { name: 'Plan Ready' });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('group', { name: 'Plan Ready' })).toBeNull();
    expect(await db.documents.where('workspaceId').equals(workspaceId).filter((d) => d.title === 'Alpha').count()).toBe(0);
    cleanup();
    const editor = makeEditor();
    render(<AIAssistantPanel editor={editor} service={fakeAiService(() => '').service} onSignIn={() => {}} workspaceId="default" />);
    openWithShortcut();
    fireEvent.click(screen.getByRole('tab', { name: 'YOLO' }));
    type('anything');
    fireEvent.keyDown(input(), { key: 'Enter' });
    await screen.findByText('Agent service not initialized. Please log in and select a workspace.');
  });
});
