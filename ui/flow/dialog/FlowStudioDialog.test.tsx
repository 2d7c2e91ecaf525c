// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { FlowStudioDialog } from './FlowStudioDialog';
import { MemoryStorage } from '../testing/memoryStorage';
import { AUTO_GENERATE_KEY, DOCUMENT_CONTEXT_KEY } from '../studio/openFlow';

afterEach(cleanup);

let location = '';
function Probe() {
  const l = useLocation();
  location = l.pathname + l.search;
  return null;
}

function open(text: string) {
  const session = new MemoryStorage();
  const onOpenChange = vi.fn();
  render(
    <MemoryRouter initialEntries={['/workspace/doc/doc_1/edit']}>
      <Probe />
      <FlowStudioDialog open onOpenChange={onOpenChange} documentId="doc_1" documentTitle="Plan" readMarkdown={async () => text} workspaceId={() => 'ws_1'} session={session} />
    </MemoryRouter>,
  );
  return { session, onOpenChange };
}

describe('Flow Studio dialog', () => {
  it('generate hands the current text over and opens the generate mode', async () => {
    const { session, onOpenChange } = open('# Plan\n\ntext');
    const button = screen.getByRole('button', { name: /Generate from Document/ });
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(button);
    expect(JSON.parse(session.getItem(AUTO_GENERATE_KEY)!)).toMatchObject({ content: '# Plan\n\ntext', documentId: 'doc_1', documentTitle: 'Plan', workspaceId: 'ws_1', timestamp: expect.any(Number) });
    expect(location).toBe('/flow?mode=generate');
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it('generate stays off for an empty document', async () => {
    open('   ');
    await new Promise((r) => setTimeout(r, 20));
    expect((screen.getByRole('button', { name: /Generate from Document/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [/Brainstorming/, '/flow?mode=template&template=brainstorm&docId=doc_1&wsId=ws_1'],
    [/Empty Canvas/, '/flow?mode=empty&docId=doc_1&wsId=ws_1'],
    [/Open Flow Studio/, '/flow'],
  ])('%s opens %s', (name, path) => {
    const { session } = open('x');
    fireEvent.click(screen.getByRole('button', { name }));
    expect(location).toBe(path);
    if (path === '/flow') expect(JSON.parse(session.getItem(DOCUMENT_CONTEXT_KEY)!)).toMatchObject({ documentId: 'doc_1', documentTitle: 'Plan' });
  });
});
