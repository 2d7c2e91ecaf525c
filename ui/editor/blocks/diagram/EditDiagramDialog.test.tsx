// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { EditDiagramDialog } from './EditDiagramDialog';
import { setDiagramEngineLoader } from './renderer';
import { createTestEngine, settle } from './testEngine';

let test: ReturnType<typeof createTestEngine>;
const onSave = vi.fn();
const onClose = vi.fn();

const area = () => screen.getByLabelText('Diagram Code') as HTMLTextAreaElement;

function show(code = 'flowchart TD\n  A --> B') {
  return render(<EditDiagramDialog open code={code} onSave={onSave} onClose={onClose} />);
}

async function save(outcome: 'resolve' | Error): Promise<void> {
  fireEvent.click(screen.getByRole('button', { name: 'Save' }));
  await act(async () => {
    await settle();
  });
  await act(async () => {
    const last = test.pending[test.pending.length - 1];
    if (outcome === 'resolve') last.resolve();
    else last.reject(outcome);
    await settle();
  });
}

beforeEach(() => {
  test = createTestEngine();
  onSave.mockReset();
  onClose.mockReset();
  setDiagramEngineLoader(async () => test.engine);
});

afterEach(async () => {
  cleanup();
  for (const render of test.pending) render.resolve();
  await settle();
  setDiagramEngineLoader(null);
});

describe('Edit Mermaid Diagram dialog', () => {
  it('starts from the stored code with its placeholder', () => {
    show();
    expect(screen.getByRole('dialog', { name: 'Edit Mermaid Diagram' })).toBeTruthy();
    expect(area().value).toBe('flowchart TD\n  A --> B');
    expect(area().placeholder).toBe('flowchart TD\n  A[Start] --> B[End]');
  });

  it('checks the cleaned text and stores the text as typed', async () => {
    show();
    fireEvent.change(area(), { target: { value: 'Notes first\ngraph LR\n  X --> Y\ntitle: t' } });
    await save('resolve');
    expect(test.pending[0].id).toMatch(/^validate-\d+-\d+$/);
    expect(test.pending[0].text).toBe('graph LR\n  X --> Y');
    expect(onSave).toHaveBeenCalledWith('Notes first\ngraph LR\n  X --> Y\ntitle: t');
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['the renderer’s message', new Error('Parse error on line 2'), 'Parse error on line 2'],
    ['a fallback', new Error(''), 'Invalid diagram syntax'],
  ])('keeps the dialog open with %s when the text does not render', async (_name, failure, message) => {
    show();
    fireEvent.change(area(), { target: { value: 'graph LR\n  X -->' } });
    await save(failure);
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(onSave).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('keeps what is typed when the stored code changes while open', () => {
    const { rerender } = show();
    fireEvent.change(area(), { target: { value: 'graph LR\n  mine' } });
    rerender(<EditDiagramDialog open code={"graph LR\n  theirs"} onSave={onSave} onClose={onClose} />);
    expect(area().value).toBe('graph LR\n  mine');
    rerender(<EditDiagramDialog open={false} code={"graph LR\n  theirs"} onSave={onSave} onClose={onClose} />);
    rerender(<EditDiagramDialog open code={"graph LR\n  theirs"} onSave={onSave} onClose={onClose} />);
    expect(area().value).toBe('graph LR\n  theirs');
  });

  it('Cancel restores the stored code and closes', async () => {
    const { rerender } = show();
    fireEvent.change(area(), { target: { value: 'graph LR\n  changed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalled();
    expect(onSave).not.toHaveBeenCalled();
    expect(area().value).toBe('flowchart TD\n  A --> B');
    rerender(<EditDiagramDialog open={false} code={"flowchart TD\n  A --> B"} onSave={onSave} onClose={onClose} />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
