import { createRequire } from 'node:module';
import MarkdownIt from 'markdown-it';
import { describe, expect, it } from 'vitest';
import { createMarkdownRenderer } from './markdownToHtml';

interface Example {
  markdown: string;
  html: string;
  section: string;
  number: number;
}

const { tests } = createRequire(import.meta.url)('commonmark-spec') as { tests: Example[] };
const tabs = (s: string) => s.replace(/→/g, '\t');
// As the CommonMark reference runner does, white space between tags does not
// count: the reader hands HTML-only documents back byte for byte, blank lines
// between the blocks included.
const normalize = (html: string) => html.replace(/>\s+</g, '><').trim();

// The reader's own pipeline with the dialect's extensions, typographic
// replacements and single-line-feed breaks switched off.
const ours = createMarkdownRenderer({ extensions: false, typographer: false, breaks: false });
const plain = new MarkdownIt({ html: true, linkify: true });

describe('CommonMark conformance', () => {
  it('breaks no official example that markdown-it itself passes', () => {
    const broken: number[] = [];
    let plainPasses = 0;
    let ourPasses = 0;
    for (const example of tests) {
      const source = tabs(example.markdown);
      const expected = tabs(example.html);
      const plainOk = normalize(plain.render(source)) === normalize(expected);
      const ourOk = normalize(ours.toHtml(source)) === normalize(expected);
      if (plainOk) plainPasses++;
      if (ourOk) ourPasses++;
      if (plainOk && !ourOk) broken.push(example.number);
    }
    console.log(`CommonMark ${tests.length} examples: markdown-it passes ${plainPasses}, the reader passes ${ourPasses}`);
    expect(tests.length).toBeGreaterThan(600);
    expect(plainPasses).toBeGreaterThan(550);
    expect(broken).toEqual([]);
  });
});
