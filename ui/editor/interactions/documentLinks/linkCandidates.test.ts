import { describe, expect, it, vi } from 'vitest';
import { DocumentLinkCandidates, MAX_LINK_CANDIDATES, filterLinkCandidates, type LinkCandidate } from './linkCandidates';

const UUID = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const docs = (titles: string[]): LinkCandidate[] => titles.map((title, i) => ({ id: `doc_${UUID(i + 1)}`, title }));

function source(workspaceId: string | null, stored: LinkCandidate[] = docs(['Stored plan'])) {
  const readLocal = vi.fn(async () => stored);
  return { readLocal, candidates: new DocumentLinkCandidates({ currentWorkspaceId: () => workspaceId, readLocal }) };
}

describe('document link candidates', () => {
  it.each([
    ['plan', ['Project Plan', 'plan b']],
    ['PLAN', ['Project Plan', 'plan b']],
    ['project pl', ['Project Plan']],
    ['', ['Project Plan', 'Notes', 'plan b']],
    ['zzz', []],
  ])('query %j → %j', (query, expected) => {
    const all = docs(['Project Plan', 'Notes', 'plan b']);
    expect(filterLinkCandidates(all, query, null).map((d) => d.title)).toEqual(expected);
  });

  it('leaves out the current document, under its local or bare id', () => {
    const all = docs(['A', 'B']);
    expect(filterLinkCandidates(all, '', all[0].id).map((d) => d.title)).toEqual(['B']);
    expect(filterLinkCandidates(all, '', UUID(1)).map((d) => d.title)).toEqual(['B']);
  });

  it(`offers at most ${MAX_LINK_CANDIDATES}`, () => {
    const all = docs(Array.from({ length: 40 }, (_, i) => `Doc ${i}`));
    const found = filterLinkCandidates(all, 'doc', null);
    expect(found).toHaveLength(15);
    expect(found[0].title).toBe('Doc 0');
  });

  it('uses the document browser list when there is one, without reading', async () => {
    const { candidates, readLocal } = source('ws_1');
    candidates.setListed([{ id: 'doc_x', title: 'Listed' }]);
    expect((await candidates.matching('', null)).map((d) => d.title)).toEqual(['Listed']);
    expect(readLocal).not.toHaveBeenCalled();
  });

  it('otherwise reads the local database once per workspace', async () => {
    const { candidates, readLocal } = source('ws_1');
    await Promise.all([candidates.matching('s', null), candidates.matching('st', null)]);
    expect((await candidates.matching('plan', null)).map((d) => d.title)).toEqual(['Stored plan']);
    expect(readLocal).toHaveBeenCalledTimes(1);
    expect(readLocal).toHaveBeenCalledWith('ws_1');
  });

  it('offers nothing for the "default" workspace or before one is chosen', async () => {
    for (const id of ['default', null]) {
      const { candidates, readLocal } = source(id);
      expect(await candidates.matching('', null)).toEqual([]);
      expect(readLocal).not.toHaveBeenCalled();
    }
  });

  it('a failed read is tried again rather than kept as empty', async () => {
    const readLocal = vi.fn<(ws: string) => Promise<LinkCandidate[]>>().mockRejectedValueOnce(new Error('closed')).mockResolvedValue(docs(['Back']));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const candidates = new DocumentLinkCandidates({ currentWorkspaceId: () => 'ws_1', readLocal });
    expect(await candidates.matching('', null)).toEqual([]);
    expect((await candidates.matching('', null)).map((d) => d.title)).toEqual(['Back']);
    expect(readLocal).toHaveBeenCalledTimes(2);
    warn.mockRestore();
  });
});
