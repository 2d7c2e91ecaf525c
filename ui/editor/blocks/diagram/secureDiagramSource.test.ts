// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cssFetches, setRemoteImagesAllowed } from '../../../markdown/sanitize';
import { WITHHELD_PICTURE, secureDiagramConfig, secureDiagramSource } from './secureDiagramSource';

const EVIL = 'https://evil.example/x.png';

// Each case: diagram text → what must not reach the renderer.
const HOSTILE: [string, string][] = [
  ['classDef with an address', `flowchart TD\n  A-->B\n  classDef k fill:url(${EVIL})\n  class A k`],
  ['style with an escaped address', `flowchart TD\n  A-->B\n  style A background:\\75 rl(${EVIL})`],
  ['linkStyle with image-set', `flowchart TD\n  A-->B\n  linkStyle 0 stroke:red,background:image-set("${EVIL}" 1x)`],
  ['themeCSS directive', `%%{init: {"themeCSS": "@import url(${EVIL});"}}%%\nflowchart TD\n  A-->B`],
  ['fontFamily directive', `%%{init: {"fontFamily": "x;} #a{background:url(${EVIL})"}}%%\nflowchart TD\n  A-->B`],
  ['altFontFamily directive', `%%{init: {"altFontFamily": "a\\"; @import url(${EVIL}); \\""}}%%\nflowchart TD\n  A-->B`],
  ['themeVariables directive', `%%{init: {"themeVariables": {"primaryColor": "red;background:url(${EVIL})", "fontFamily": "x)url(${EVIL}"}}}%%\nflowchart TD\n  A-->B`],
  ['single-quoted directive', `%%{init: {'fontFamily': 'x;background:url(${EVIL})'}}%%\nflowchart TD\n  A-->B`],
  ['nested font key', `%%{init: {"sequence": {"messageFontFamily": "x;background:url(${EVIL})"}}}%%\nsequenceDiagram\n  A->>B: hi`],
  ['front matter config', `---\nconfig:\n  themeCSS: "@import url(${EVIL});"\n  themeVariables:\n    primaryColor: "url(${EVIL})"\n  fontFamily: "x;background:url(${EVIL})"\n---\nflowchart TD\n  A-->B`],
  ['image shape', `flowchart TD\n  A@{ img: "${EVIL}", label: "pic" }`],
];

describe('secureDiagramSource', () => {
  afterEach(() => setRemoteImagesAllowed(true));

  it.each(HOSTILE)('%s: nothing that loads reaches the renderer', (_name, code) => {
    const drawn = secureDiagramSource(code);
    expect(drawn).not.toContain('evil.example');
    expect(cssFetches(drawn.replace(WITHHELD_PICTURE, ''))).toBe(false);
    // The diagram itself is still drawn.
    expect(drawn).toMatch(/flowchart TD|sequenceDiagram/);
  });

  it('keeps fonts and colours that only style', () => {
    const code = '%%{init: {"theme": "base", "fontFamily": "Inter, Segoe UI, sans-serif", "themeVariables": {"primaryColor": "#ffcc00", "lineColor": "rgb(1, 2, 3)", "fontSize": "16px"}}}%%\nflowchart TD\n  A-->B\n  classDef k fill:#f9f,stroke:#333\n  style B fill:url(#grad)';
    const drawn = secureDiagramSource(code);
    expect(drawn).toContain('"fontFamily":"Inter, Segoe UI, sans-serif"');
    expect(drawn).toContain('"primaryColor":"#ffcc00"');
    expect(drawn).toContain('"lineColor":"rgb(1, 2, 3)"');
    expect(drawn).toContain('"fontSize":"16px"');
    expect(drawn).toContain('classDef k fill:#f9f,stroke:#333');
    expect(drawn).toContain('style B fill:url(#grad)');
  });

  it('draws an image shape only when the document shows the same picture, and remote pictures are allowed', () => {
    const code = `flowchart TD\n  A@{ img: "${EVIL}", label: "pic" }`;
    expect(secureDiagramSource(code, new Set([EVIL]))).toContain(EVIL);
    expect(secureDiagramSource(code, new Set(['https://other.example/y.png']))).not.toContain(EVIL);
    setRemoteImagesAllowed(false);
    expect(secureDiagramSource(code, new Set([EVIL]))).not.toContain(EVIL);
  });

  it('leaves out a directive it cannot read', () => {
    expect(secureDiagramSource('%%{init: {"fontFamily": url(x)}}%%\nflowchart TD\n  A-->B')).toBe('\nflowchart TD\n  A-->B');
  });

  it('secures arrays and drops keys that start with "__"', () => {
    expect(secureDiagramConfig({ __proto: 1, a: [{ themeCSS: 'x' }], theme: 'dark' })).toEqual({ a: [{}], theme: 'dark' });
  });
});
