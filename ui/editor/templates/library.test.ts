import { describe, expect, it } from 'vitest';
import { COLLECTIONS, TEMPLATES } from './catalogue';
import { RECENT_TEMPLATES_KEY, TemplateLibrary, blankContent, documentTitle, readRecent } from './library';

function memoryStore(initial?: string) {
  const data = new Map<string, string>();
  if (initial !== undefined) data.set(RECENT_TEMPLATES_KEY, initial);
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

const MARKDOWN_TITLES: Record<string, string> = {
  'meeting-notes': '# Meeting Record', 'project-brief': '# Project Brief — [Project name]', prd: '# Product Requirements Document — [Feature or initiative]',
  'blog-post': '# Article working title', 'weekly-report': '# Weekly Update — [Team or initiative]', 'standup-notes': '# Daily Delivery Check-in — [Team]',
  'sprint-planning': '# Sprint Planning', retrospective: '# Sprint Retrospective', 'one-on-one': '# 1:1 Meeting', 'swot-analysis': '# SWOT Analysis',
  'competitive-analysis': '# Competitive Analysis', 'user-interview': '# User Interview Notes', 'daily-journal': '# Daily Journal', 'gratitude-journal': '# Gratitude Journal',
  'weekly-review': '# Weekly Review', 'goal-setting': '# Goal Setting Worksheet', 'habit-tracker': '# Habit Tracker', 'book-notes': '# Book Notes',
  'trip-planner': '# Trip Planner', 'lecture-notes': '# Lecture Notes', 'study-guide': '# Study Guide', 'essay-outline': '# Essay Outline',
  'research-paper': '# Research Paper', 'quick-notes': '# Quick Notes', 'content-calendar': '# Content Calendar', 'recipe-template': '# Recipe Name', 'story-outline': '# Story Outline',
};

describe('catalogue', () => {
  const library = new TemplateLibrary(memoryStore(), () => new Date(2026, 11, 14, 9));
  it('holds 35 templates: 28 documents, 4 mind maps, 3 presentations', () => {
    expect(library.total()).toBe(35);
    expect(library.countsByType()).toEqual({ markdown: 28, mindmap: 4, presentation: 3 });
    expect(new Set(TEMPLATES.map((t) => t.id)).size).toBe(35);
  });

  it.each(TEMPLATES.filter((t) => t.type === 'markdown').map((t) => [t.id, t] as const))('%s opens with its title and has sections', (id, template) => {
    const text = library.contentOf(template);
    const expected = id === 'okr-template' ? '# OKRs - Q4 2026' : MARKDOWN_TITLES[id];
    expect(text.split('\n')[0]).toBe(expected);
    expect(text.match(/^## /gm)!.length).toBeGreaterThanOrEqual(id === 'okr-template' ? 4 : 4);
  });

  it.each(TEMPLATES.filter((t) => t.type !== 'markdown').map((t) => [t.id, t] as const))('%s carries valid JSON', (_, template) => {
    const data = JSON.parse(library.contentOf(template));
    if (template.type === 'mindmap') {
      expect(data.nodes.length).toBeGreaterThan(3);
      const ids = new Set(data.nodes.map((n: { id: string }) => n.id));
      for (const edge of data.edges) expect(ids.has(edge.source) && ids.has(edge.target)).toBe(true);
    } else expect(data.slides[0].layout).toBe('title');
  });

  it('searches name, description, tags and collection id', () => {
    expect(library.search('agile').map((t) => t.name)).toEqual(['Daily Standup', 'Sprint Planning', 'Sprint Retrospective']);
    expect(library.search('ACADEMIC').map((t) => t.id)).toContain('learning-map');
    expect(library.advancedSearch('', { type: 'presentation', category: 'work' }).map((t) => t.id)).toEqual(['pitch-deck', 'team-intro', 'project-kickoff']);
  });

  it('lists collections in their own order, skipping unknown ids', () => {
    expect(library.byCollection('business').map((t) => t.id)).toEqual(['pitch-deck', 'okr-template', 'swot-analysis', 'competitive-analysis']);
    expect(library.featuredCollections().map((c) => c.id)).toEqual(['getting-started', 'productivity', 'business']);
    expect(COLLECTIONS).toHaveLength(6);
  });

  it('orders popular and recommended with featured templates first', () => {
    expect(library.popular(3).map((t) => t.id)).toEqual(['meeting-notes', 'pitch-deck', 'okr-template']);
    const used = new TemplateLibrary(memoryStore('["meeting-notes","pitch-deck"]'));
    expect(used.recommended(3).map((t) => t.id)).toEqual(['okr-template', 'daily-journal', 'goal-setting']);
  });
});

describe('recently used', () => {
  it('keeps the ten most recent of eleven and moves a reused template to the front', () => {
    const store = memoryStore();
    const library = new TemplateLibrary(store);
    const ids = TEMPLATES.slice(0, 11).map((t) => t.id);
    ids.forEach((id) => library.trackUsage(id));
    const stored = JSON.parse(store.data.get(RECENT_TEMPLATES_KEY)!);
    expect(stored).toEqual(ids.slice(1).reverse());
    library.trackUsage(ids[5]);
    expect(library.recentIds()[0]).toBe(ids[5]);
    expect(library.recentIds().filter((id) => id === ids[5])).toHaveLength(1);
    expect(library.recentIds()).toHaveLength(10);
    expect(new TemplateLibrary(store).recentlyUsed(2).map((t) => t.id)).toEqual([ids[5], ids[10]]);
  });

  it.each(['not json', '{"a":1}', '[1,2]', '["ok", 3]', 'null'])('ignores a stored value %j', (raw) => {
    expect(readRecent(memoryStore(raw))).toEqual([]);
  });
});

describe('dates are taken when the document is created', () => {
  it('a library made before midnight dates a journal made after midnight with the new day', () => {
    let now = new Date(2026, 11, 14, 23, 59);
    const library = new TemplateLibrary(memoryStore(), () => now);
    const journal = library.byId('daily-journal')!;
    expect(library.contentOf(journal)).toContain('Monday, December 14, 2026');
    now = new Date(2026, 11, 15, 0, 1);
    expect(library.contentOf(journal)).toContain('Tuesday, December 15, 2026');
    now = new Date(2027, 0, 2);
    expect(library.contentOf(library.byId('okr-template')!).split('\n')[0]).toBe('# OKRs - Q1 2027');
  });
});

describe('titles', () => {
  it.each([
    ['1:1 Meeting', 'x', '1-1 Meeting'],
    ['  Plan  ', 'x', 'Plan'],
    ['???', 'Untitled Document', 'Untitled Document'],
    ['', 'Meeting Notes', 'Meeting Notes'],
  ])('%j gives %j', (name, fallback, expected) => {
    expect(documentTitle(name, fallback)).toBe(expected);
  });

  it('a blank document starts with its title', () => {
    expect(blankContent('Untitled Document')).toBe('# Untitled Document\n\n');
  });
});
