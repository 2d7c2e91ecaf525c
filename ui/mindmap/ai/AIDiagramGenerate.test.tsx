// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { fakeAiService } from '../../ai/testing/fakeAi';
import { AIDiagramGenerate, diagramCodeOf, diagramSystemPrompt } from './AIDiagramGenerate';

vi.mock('../dialogs/DiagramPreview', () => ({ DiagramPreview: ({ code }: { code: string | null }) => <pre data-testid="preview">{code}</pre> }));

afterEach(cleanup);

describe('AI diagrams', () => {
  it.each([
    ['```mermaid\nmindmap\n  root((A))\n```', 'mindmap\n  root((A))'],
    ['```MERMAID\nflowchart TD\n  A-->B\n```\n', 'flowchart TD\n  A-->B'],
    ['```\ngraph LR\n  A-->B\n```', 'graph LR\n  A-->B'],
    ['  mindmap\n  root((A))  ', 'mindmap\n  root((A))'],
  ])('removes fences: %j', (answer, code) => {
    expect(diagramCodeOf(answer)).toBe(code);
  });

  it('system prompts: the format, the mind-map example, the flowchart example only for the diagrams dialog', () => {
    const generator = diagramSystemPrompt('mindmap', false);
    expect(generator.startsWith('You are an expert in creating Mermaid diagrams. Generate ONLY valid Mermaid mindmap diagram code')).toBe(true);
    expect(generator).toContain('root((Central Topic))');
    expect(generator).not.toContain('flowchart TD');
    expect(generator.endsWith('Ensure all node names are simple and avoid special characters.')).toBe(true);
    expect(diagramSystemPrompt('flowchart', true)).toContain('Example flowchart syntax:\nflowchart TD');
  });

  it('sends the description at 0.7 and 1,000 tokens, previews, goes back, and inserts', async () => {
    const { service, requests } = fakeAiService(() => '```mermaid\nflowchart TD\n  A-->B\n```');
    const close = vi.fn();
    const chain = { focus: () => chain, insertContentAt: () => chain, insertContent: () => chain, run: () => true };
    const editor = { isDestroyed: false, isEditable: true, state: { selection: { to: 1 } }, commands: { setTextSelection: vi.fn() }, chain: () => chain } as unknown as Editor;
    render(<AIDiagramGenerate editor={editor} dialog="diagrams" close={close} ai={service} />);
    fireEvent.change(screen.getByLabelText('Describe your diagram:'), { target: { value: 'Login flow' } });
    fireEvent.click(screen.getByRole('button', { name: 'Flowchart' }));
    fireEvent.click(screen.getByRole('button', { name: 'Generate with AI' }));
    await screen.findByText('AI Generated Preview:');
    expect(requests[0]).toMatchObject({ prompt: 'Login flow', temperature: 0.7, max_tokens: 1000 });
    expect(requests[0].system).toContain('Mermaid flowchart diagram code');
    expect(screen.getByTestId('preview').textContent).toBe('flowchart TD\n  A-->B');
    fireEvent.click(screen.getByRole('button', { name: '← Back to Edit' }));
    expect((screen.getByLabelText('Describe your diagram:') as HTMLTextAreaElement).value).toBe('Login flow');
    fireEvent.click(screen.getByRole('button', { name: 'Generate with AI' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Insert Diagram' }));
    expect(editor.commands.setTextSelection).toHaveBeenCalled();
    expect(close).toHaveBeenCalled();
  });

  it('shows the failure message', async () => {
    const { service } = fakeAiService(() => ({ status: 429, body: {} }));
    render(<AIDiagramGenerate editor={{} as Editor} dialog="generator" close={() => undefined} ai={service} />);
    fireEvent.change(screen.getByLabelText('Describe your mindmap:'), { target: { value: 'Plan' } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate with AI' }));
    expect((await screen.findByRole('alert')).textContent).toBe('You are sending requests too quickly. Please wait a moment and try again.');
  });
});
