import { describe, expect, it } from 'vitest';
import { fakeAiService, type FakeAiRequest } from '../../ai/testing/fakeAi';
import { DEFAULT_DIAGRAM, PresentationGenerator, TITLE_GRADIENT, estimateCalls, generationFailureMessage, mindmapCode, type GenerationProgress, type GenerationSettings } from './PresentationGenerator';
import { ContentAnalyzer } from '../model/ContentAnalyzer';
import { AI_MESSAGES } from '../../ai';

const MARKDOWN = [
  '# Product Launch',
  'We launch the new editor in March to every customer.',
  '',
  '## Timeline',
  'Beta in January. General release in March. Then we listen.',
  '',
  '## Risks',
  '- Late reviews slow the release down',
  '- Fonts may be missing on older machines',
  '',
  '```mermaid',
  'graph TD',
  '  A[Plan] --> B[Ship]',
  '```',
].join('\n');

const MAP = {
  nodes: [
    { id: 'r', data: { label: 'Product Launch' } },
    { id: 'a', data: { label: 'Timeline', status: 'done' } },
    { id: 'b', data: { label: 'Risks', status: 'blocked' } },
  ],
  edges: [
    { source: 'r', target: 'a' },
    { source: 'r', target: 'b' },
  ],
};

type Kind = 'structure' | 'content' | 'bullets' | 'notes';
function kindOf(prompt: string): Kind {
  if (prompt.startsWith('You are a presentation expert.')) return 'structure';
  if (prompt.startsWith('Create concise slide content')) return 'content';
  if (prompt.startsWith('Create 3-5 bullet points')) return 'bullets';
  if (prompt.startsWith('Generate speaker notes')) return 'notes';
  throw new Error(`unexpected prompt: ${prompt.slice(0, 40)}`);
}

const SIX = [
  { type: 'title', title: '', content: 'Opening' },
  { type: 'content', title: 'Timeline', content: 'When things happen' },
  { type: 'bullets', title: 'Risks', content: 'What could go wrong' },
  { type: 'diagram', title: 'Flow', content: 'The plan' },
  { type: 'mindmap', title: '', content: 'Overview' },
  { type: 'section', title: 'Next Steps', content: 'Close' },
];

interface Script {
  structure?: (req: FakeAiRequest) => string;
  content?: (req: FakeAiRequest, n: number) => string;
  bullets?: (req: FakeAiRequest, n: number) => string;
  notes?: (req: FakeAiRequest) => string;
}

function scripted(script: Script = {}) {
  const counts: Record<Kind, number> = { structure: 0, content: 0, bullets: 0, notes: 0 };
  const fake = fakeAiService((req) => {
    const kind = kindOf(req.prompt);
    const n = counts[kind]++;
    switch (kind) {
      case 'structure':
        return script.structure?.(req) ?? '```json\n' + JSON.stringify({ suggestedSlides: SIX, totalSlides: 6 }) + '\n```';
      case 'content':
        return script.content?.(req, n) ?? 'Here you go: {"title": "When it ships", "body": "Beta in **January**, release in March.", "keyTakeaway": "March is the date."}';
      case 'bullets':
        return script.bullets?.(req, n) ?? '{"title": "Risks", "bullets": ["Review early", "Bundle the fonts", "Test older machines"]}';
      case 'notes':
        return script.notes?.(req) ?? '  Talk about this slide warmly.  ';
    }
  });
  const generator = new PresentationGenerator({ ai: fake.service, now: () => new Date('2026-03-05T12:00:00Z'), clock: { now: () => 42, random: () => 0.1 } });
  return { ...fake, generator, counts };
}

const settings = (over: Partial<GenerationSettings> = {}): GenerationSettings => ({ slideCount: 6, theme: 'aurora', generateNotes: true, background: 'gradient', ...over });

describe('call estimate and validation', () => {
  it.each([
    [6, true, 13],
    [10, true, 21],
    [19, false, 20],
    [3, false, 4],
  ])('%i slides, notes %s: %i calls', (n, notes, calls) => {
    expect(estimateCalls(n, notes)).toBe(calls);
  });

  it.each([
    [10, true, 'Too many API calls (21). Maximum is 20 per minute. Please reduce slide count or disable speaker notes.'],
    [2, false, 'Slide count must be between 3 and 20.'],
    [21, false, 'Too many API calls (22). Maximum is 20 per minute. Please reduce slide count or disable speaker notes.'],
    [4.5, false, 'Slide count must be between 3 and 20.'],
  ])('%i slides, notes %s is refused before any request', async (slideCount, generateNotes, message) => {
    const { generator, requests } = scripted();
    await expect(generator.generateSafely(MARKDOWN, MAP, settings({ slideCount, generateNotes }), 'doc_1')).rejects.toThrow(message);
    expect(requests).toHaveLength(0);
  });

  it('nineteen slides without notes are allowed', async () => {
    const { generator } = scripted({ structure: () => JSON.stringify({ suggestedSlides: Array(19).fill({ type: 'section', title: 'S' }) }) });
    const deck = await generator.generateSafely(MARKDOWN, null, settings({ slideCount: 19, generateNotes: false }), undefined);
    expect(deck.slides).toHaveLength(19);
  });
});

describe('generateSafely', () => {
  it('builds a six-slide deck with notes within the estimate, reporting progress', async () => {
    const { generator, requests } = scripted();
    const events: GenerationProgress[] = [];
    const deck = await generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1', (e) => events.push(e));

    expect(events.map((e) => [e.step, e.current, e.percentage, e.message])).toEqual([
      ['validate', 0, 0, 'Validating settings...'],
      ['theme', 1, 25, 'Applying theme...'],
      ['generate', 2, 50, 'Generating presentation...'],
      ['complete', 4, 100, 'Presentation generated successfully!'],
    ]);
    expect(requests.length).toBeLessThanOrEqual(estimateCalls(6, true));
    // Structure, content, bullets, then notes for every slide but the content slide.
    expect(requests.map((r) => kindOf(r.prompt))).toEqual(['structure', 'content', 'bullets', 'notes', 'notes', 'notes', 'notes', 'notes']);
    expect(requests.map((r) => r.temperature)).toEqual([0.7, 0.5, 0.5, 0.7, 0.7, 0.7, 0.7, 0.7]);
    expect(requests[0].max_tokens).toBe(2000);

    expect(deck.title).toBe('Product Launch');
    expect(deck.theme).toMatchObject({ name: 'Aurora', id: 'aurora' });
    expect(deck.metadata).toMatchObject({ themeId: 'aurora', sourceDocumentId: 'doc_1', sourceMindmapId: 'doc_1', createdFrom: 'both', generatedBy: 'ai', background: 'gradient' });
    expect(deck.id).toMatch(/^pres-42-[0-9a-z]{9}$/);
    expect(deck.slides.map((s) => [s.order, s.layout, s.transition])).toEqual([
      [0, 'title', 'fade'],
      [1, 'content', 'slide'],
      [2, 'bullets', 'slide'],
      [3, 'diagram', 'fade'],
      [4, 'mindmap', 'fade'],
      [5, 'section', 'fade'],
    ]);
    const [title, content, bullets, diagram, mindmap, section] = deck.slides;
    expect(title.content).toEqual({ title: 'Product Launch', subtitle: 'March 5, 2026' });
    expect(title.background).toEqual({ type: 'gradient', value: TITLE_GRADIENT });
    expect(content.content).toEqual({ title: 'When it ships', body: 'Beta in **January**, release in March.' });
    expect(content.speakerNotes).toBe('March is the date.');
    expect(bullets.content.bullets).toEqual(['Review early', 'Bundle the fonts', 'Test older machines']);
    expect(diagram.content.diagram).toEqual({ type: 'mermaid', code: 'graph TD\n  A[Plan] --> B[Ship]' });
    expect(mindmap.content.title).toBe('Project Roadmap');
    expect(mindmap.content.diagram).toEqual({ type: 'mindmap', code: 'mindmap\n  root((Product Launch))\n    Timeline\n    Risks' });
    expect(section.content.title).toBe('Next Steps');
    for (const slide of [title, bullets, diagram, mindmap, section]) expect(slide.speakerNotes).toBe('Talk about this slide warmly.');
  });

  it('sends the structure prompt with counts, outline, diagrams, map and rules', async () => {
    const { generator, requests } = scripted();
    await generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1');
    const prompt = requests[0].prompt;
    expect(prompt.startsWith('You are a presentation expert. Analyze this content and suggest an optimal slide structure for a professional presentation.')).toBe(true);
    for (const line of [
      'EDITOR CONTENT:',
      '- Headings: 3',
      '- Sections: 3',
      '- Diagrams: 1',
      'Key Sections:\n- Level 1: Product Launch\n  - Level 2: Timeline\n  - Level 2: Risks',
      'Available Diagrams:\n- flowchart diagram',
      'MINDMAP STRUCTURE:\n- Root: Product Launch\n- Depth: 2 levels\n- Branches: 2\n- Tasks: 2',
      'Insights: 50% tasks complete (1/2) • ⚠️ 1 tasks blocked • 2 main branches',
      '"suggestedSlides"',
      '1. Start with a title slide (use first heading or mindmap root)',
      '2. Use section dividers for major topics (H1 headings)',
      '3. Convert diagrams into visual slides',
      '4. Use mindmap for roadmap/timeline slides if available',
      '5. Keep it concise: 8-12 slides ideal (max 15)',
      '6. End with conclusion or next steps',
      '7. Prioritize visual slides over text-heavy ones',
      '8. Each slide should have ONE clear message',
      'SLIDE TYPE GUIDE',
    ]) {
      expect(prompt).toContain(line);
    }
  });

  it('the content and bullets requests carry the slide, its purpose and its section', async () => {
    const { generator, requests } = scripted();
    await generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1');
    const content = requests.find((r) => kindOf(r.prompt) === 'content')!.prompt;
    expect(content).toContain('SLIDE TITLE: Timeline\nSLIDE PURPOSE: When things happen\nSOURCE CONTENT:\nBeta in January. General release in March. Then we listen.');
    const bullets = requests.find((r) => kindOf(r.prompt) === 'bullets')!.prompt;
    expect(bullets).toContain('SLIDE TITLE: Risks\nCONTEXT: What could go wrong\nSOURCE CONTENT:\n- Late reviews');
    const notes = requests.filter((r) => kindOf(r.prompt) === 'notes').map((r) => r.prompt);
    expect(notes[0]).toContain('SLIDE TITLE: Product Launch');
    expect(notes[0]).toContain('Do NOT use markdown formatting. Just plain text.');
  });

  it('the structure suggesting 14 slides with a count of 6 builds only the first 6', async () => {
    const fourteen = Array.from({ length: 14 }, (_, i) => ({ type: 'section', title: `S${i}` }));
    const { generator, requests } = scripted({ structure: () => JSON.stringify({ suggestedSlides: fourteen, totalSlides: 14 }) });
    const deck = await generator.generateSafely(MARKDOWN, null, settings({ generateNotes: false }), undefined);
    expect(deck.slides.map((s) => s.content.title)).toEqual(['S0', 'S1', 'S2', 'S3', 'S4', 'S5']);
    expect(requests).toHaveLength(1);
    expect(deck.metadata.createdFrom).toBe('editor');
  });

  it('a diagram slide without Mermaid in the source shows the default diagram; without a map a mindmap slide fails', async () => {
    const { generator } = scripted({ structure: () => JSON.stringify({ suggestedSlides: [{ type: 'diagram', title: 'D' }, { type: 'section' }, { type: 'section' }] }) });
    const deck = await generator.generateSafely('# Plain\n\nNo diagrams.', null, settings({ slideCount: 3, generateNotes: false }), undefined);
    expect(deck.slides[0].content.diagram).toEqual({ type: 'mermaid', code: DEFAULT_DIAGRAM });
    const noMap = scripted({ structure: () => JSON.stringify({ suggestedSlides: [{ type: 'mindmap' }] }) });
    await expect(noMap.generator.generateSafely('# A', null, settings({ slideCount: 3, generateNotes: false }), undefined)).rejects.toThrow('Generation failed: No mindmap tree available');
  });

  it('an unknown slide type is built as a content slide; titles fall back to heading, root, "Presentation"', async () => {
    const { generator } = scripted({ structure: () => JSON.stringify({ suggestedSlides: [{ type: 'title' }, { type: 'chart', title: 'Numbers' }, { type: 'section', title: 'End' }] }) });
    const deck = await generator.generateSafely('', { nodes: [{ id: 'x', data: { label: 'Root Label' } }], edges: [] }, settings({ slideCount: 3, generateNotes: false }), undefined);
    expect(deck.slides[0].content.title).toBe('Root Label');
    expect(deck.slides[1].layout).toBe('content');
    expect(deck.title).toBe('Root Label');
    const bare = scripted({ structure: () => JSON.stringify({ suggestedSlides: [{ type: 'title' }, { type: 'section' }, { type: 'section' }] }) });
    const plain = await bare.generator.generateSafely('', null, settings({ slideCount: 3, generateNotes: false, theme: 'dark' }), undefined);
    expect(plain.slides[0].content.title).toBe('Presentation');
    expect(plain.title).toBe('Untitled Presentation');
    expect(plain.theme.name).toBe('Dark');
    expect(plain.metadata.themeId).toBeUndefined();
  });

  it('a malformed content answer is asked once more, then the slide is built from its section and reported', async () => {
    const { generator, requests } = scripted({ content: () => '{"title": "x", "body": 42}' });
    const fallbacks: string[] = [];
    const deck = await generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1', undefined, { onSlideFallback: (t) => fallbacks.push(t) });
    expect(fallbacks).toEqual(['Timeline']);
    expect(requests.filter((r) => kindOf(r.prompt) === 'content')).toHaveLength(2);
    expect(deck.slides[1].content).toEqual({ title: 'Timeline', body: 'Beta in January. General release in March. Then we listen.' });
    // The rebuilt slide has no takeaway, so it gets notes like the others.
    expect(deck.slides[1].speakerNotes).toBe('Talk about this slide warmly.');
    expect(requests.length).toBeLessThanOrEqual(estimateCalls(6, true));
  });

  it('a retried answer that is good the second time is used', async () => {
    const { generator } = scripted({ bullets: (_r, n) => (n === 0 ? 'sorry, no JSON' : '{"bullets": ["One", "Two", "Three"]}') });
    const deck = await generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1');
    expect(deck.slides[2].content).toEqual({ title: 'Risks', bullets: ['One', 'Two', 'Three'] });
  });

  it('never retries past the estimate: six text slides, notes off, every answer bad', async () => {
    const six = Array.from({ length: 6 }, (_, i) => ({ type: i % 2 ? 'bullets' : 'content', title: i === 1 ? 'Risks' : `T${i}` }));
    const { generator, requests } = scripted({ structure: () => JSON.stringify({ suggestedSlides: six }), content: () => 'nope', bullets: () => '{"bullets": ["1","2","3","4","5","6"]}' });
    const fallbacks: string[] = [];
    const deck = await generator.generateSafely(MARKDOWN, null, settings({ generateNotes: false }), undefined, undefined, { onSlideFallback: (t) => fallbacks.push(t) });
    expect(requests).toHaveLength(7);
    expect(fallbacks).toHaveLength(6);
    expect(deck.slides[1].content.bullets).toEqual(['Late reviews slow the release down', 'Fonts may be missing on older machines']);
    expect(deck.slides[0].content.body).toBe('');
  });

  it.each([
    ['a truncated structure answer', '{"suggestedSlides": [{"type": "title", "title": "A"}, {"type": "cont', /^Generation failed: (No valid JSON found in AI response|The AI response did not describe any slides)$/],
    ['no JSON at all', 'I cannot help with that.', 'Generation failed: No valid JSON found in AI response'],
    ['no slide list', '{"slides": []}', 'Generation failed: The AI response did not describe any slides'],
  ])('%s is an error', async (_name, answer, message) => {
    const { generator, requests } = scripted({ structure: () => answer });
    await expect(generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1')).rejects.toThrow(message);
    expect(requests).toHaveLength(1);
  });

  it('a structure answer flagged as cut off is an error', async () => {
    const fake = fakeAiService(() => ({ status: 200, body: { content: '{"suggestedSlides": []', truncated: true } }));
    const generator = new PresentationGenerator({ ai: fake.service });
    await expect(generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1')).rejects.toThrow(`Generation failed: ${AI_MESSAGES.truncated}`);
  });

  it('prototype keys in answers are dropped', async () => {
    const { generator } = scripted({
      structure: () => '{"__proto__": {"polluted": true}, "suggestedSlides": [{"type": "content", "title": "Timeline", "constructor": {"prototype": {"x": 1}}}, {"type": "section"}, {"type": "section"}]}',
      content: () => '{"title": "T", "body": "B", "__proto__": {"isAdmin": true}}',
    });
    const deck = await generator.generateSafely(MARKDOWN, null, settings({ slideCount: 3, generateNotes: false }), undefined);
    expect(deck.slides[0].content).toEqual({ title: 'T', body: 'B' });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(({} as Record<string, unknown>).isAdmin).toBeUndefined();
  });

  it('a cancel aborts the request in flight and is not turned into a failure message', async () => {
    const controller = new AbortController();
    const fake = fakeAiService((_req, signal) => new Promise((_resolve, reject) => signal?.addEventListener('abort', () => reject(new DOMException('stop', 'AbortError')))));
    const generator = new PresentationGenerator({ ai: fake.service });
    const run = generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1', undefined, { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 20));
    controller.abort();
    await expect(run).rejects.toMatchObject({ name: 'AbortError' });
  });

  it.each([
    [{ status: 429, body: { error: 'ai_rate_limited' } }, '⚠️ Rate limit exceeded. Please wait a minute and try again, or reduce the number of slides.'],
    [{ status: 400, body: { error: 'ai_key_required' } }, '🔑 The AI service is not configured. Please set up your API key in Settings → AI & API.'],
    [{ status: 503, body: { error: 'ai_not_configured' } }, '🔑 The AI service is not configured. Please set up your API key in Settings → AI & API.'],
    [{ status: 500, body: { error: 'boom' } }, `Generation failed: ${AI_MESSAGES.failed}`],
  ])('maps the service failure %j', async (reply, message) => {
    const fake = fakeAiService(() => reply);
    const generator = new PresentationGenerator({ ai: fake.service });
    await expect(generator.generateSafely(MARKDOWN, MAP, settings(), 'doc_1')).rejects.toThrow(message);
  });

  it.each([
    [new Error('Request timeout after 30s'), '⏱️ Request timed out. Please try again with fewer slides.'],
    [new Error(''), 'Generation failed: Unknown error'],
    [{}, 'Generation failed: Unknown error'],
  ])('failure text of %j', (error, message) => {
    expect(generationFailureMessage(error)).toBe(message);
  });
});

describe('mindmap slide code', () => {
  it('writes each node once, depth first, and escapes labels that could open a shape or a directive', () => {
    const nodes = [
      { id: 'r', data: { label: 'Root ((x)) {{y}}' } },
      { id: 'a', data: { label: 'A' } },
      { id: 'b', data: { label: '%%{init: {"securityLevel": "loose"}}%%' } },
      { id: 'c', data: { label: '::icon(fa fa-book)' } },
      { id: 'd', data: { label: 'D]) --> click call alert(1)' } },
    ];
    const edges = [
      { source: 'r', target: 'a' },
      { source: 'r', target: 'b' },
      { source: 'a', target: 'c' },
      { source: 'b', target: 'c' },
      { source: 'c', target: 'd' },
      { source: 'd', target: 'a' },
    ];
    const tree = ContentAnalyzer.analyzeMindmapStructure(nodes, edges).tree!;
    const code = mindmapCode(tree);
    const lines = code.split('\n');
    expect(lines[0]).toBe('mindmap');
    expect(lines[1]).toBe('  root((Root x y))');
    expect(lines[2]).toBe('    A');
    expect(lines.slice(3).map((l) => l.trimStart().slice(0, 3))).toEqual(['n2[', 'n3[', 'n4[']);
    expect(lines).toHaveLength(6);
    for (const line of lines.slice(2)) {
      expect(line.trimStart().startsWith('%%')).toBe(false);
      expect(line.trimStart().startsWith('::')).toBe(false);
      expect(line.replace(/^\s*n\d+\["/, '').replace(/"\]$/, '')).not.toMatch(/["()[\]]/);
    }
  });
});
