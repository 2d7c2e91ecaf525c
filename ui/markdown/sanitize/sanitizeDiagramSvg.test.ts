// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { sanitizeDiagramSvg, sanitizeHtml, scopeDiagramCss } from './index';

// A flowchart drawn by the real renderer in Chromium (labels as HTML in foreignObject).
const here = path.dirname(fileURLToPath(import.meta.url));
const FLOWCHART = readFileSync(path.join(here, '../../editor/blocks/diagram/fixtures/flowchart.svg'), 'utf8');

function parse(html: string): HTMLElement {
  const host = document.createElement('div');
  host.innerHTML = html;
  return host;
}

/** Handlers, script addresses, outside references and active elements left in the markup. */
function problems(html: string): string[] {
  const found: string[] = [];
  for (const el of Array.from(parse(html).querySelectorAll('*'))) {
    const name = el.nodeName.toLowerCase();
    if (['script', 'img', 'a', 'iframe', 'object', 'embed', 'image', 'animate', 'set'].includes(name)) found.push(`element ${name}`);
    for (const attr of Array.from(el.attributes)) {
      if (/^on/i.test(attr.name)) found.push(`${name} ${attr.name}`);
      if (/href$|^src$/i.test(attr.name) && !attr.value.startsWith('#')) found.push(`${name} ${attr.name}=${attr.value}`);
      if (/javascript:|url\(\s*['"]?(?!#)/i.test(attr.value)) found.push(`${name} ${attr.name}=${attr.value}`);
    }
    if (name === 'style' && /@import|url\(\s*['"]?(?!#)/i.test(el.textContent ?? '')) found.push(`style ${el.textContent}`);
  }
  return found;
}

describe('sanitizeDiagramSvg', () => {
  it('keeps the HTML labels that the document gate drops', () => {
    expect(parse(sanitizeHtml(FLOWCHART)).querySelector('foreignObject, foreignobject')).toBeNull();
    const kept = parse(sanitizeDiagramSvg(FLOWCHART));
    const labels = Array.from(kept.querySelectorAll('foreignObject, foreignobject')).map((fo) => fo.textContent?.trim());
    expect(labels).toEqual(expect.arrayContaining(['Start here', 'Is it ready?', 'Ship it', 'Yes']));
    expect(kept.querySelector('foreignObject b, foreignobject b')?.textContent).toBe('here');
    expect(kept.querySelector('svg')?.getAttribute('viewBox')).toBe('0.125 0 148.65625 380.28125');
  });

  it('keeps the diagram style sheet, every rule anchored at the diagram', () => {
    const style = parse(sanitizeDiagramSvg(FLOWCHART)).querySelector('style')!.textContent!;
    expect(style.length).toBeGreaterThan(1000);
    expect(style).toContain('#mermaid-fixture .node rect');
    expect(problems(sanitizeDiagramSvg(FLOWCHART))).toEqual([]);
  });

  const HOSTILE: [string, string][] = [
    ['image with an error handler in a label', '<svg id="m1"><foreignObject><div><img src="x" onerror="alert(1)"></div></foreignObject></svg>'],
    ['script link in a label', '<svg id="m1"><foreignObject><div><a href="javascript:alert(1)">x</a></div></foreignObject></svg>'],
    ['handler on a label span', '<svg id="m1"><foreignObject><div><span onmouseover="alert(1)">x</span></div></foreignObject></svg>'],
    ['script in the drawing', '<svg id="m1"><script>alert(1)</script><g onclick="alert(1)"><rect></rect></g></svg>'],
    ['click link on a node', '<svg id="m1"><a xlink:href="javascript:alert(1)"><g class="node"><text>x</text></g></a></svg>'],
    ['outside picture', '<svg id="m1"><image href="https://evil.example/p.png"></image><use href="https://evil.example/s.svg#a"></use></svg>'],
    ['outside fill', '<svg id="m1"><rect fill="url(https://evil.example/x)" style="fill: url(https://evil.example/y)"></rect></svg>'],
    ['frame in a label', '<svg id="m1"><foreignObject><iframe src="https://evil.example"></iframe></foreignObject></svg>'],
    ['animation setting a link', '<svg id="m1"><a><animate attributeName="href" to="javascript:alert(1)"></animate><text>x</text></a></svg>'],
    ['style sheet importing', '<svg id="m1"><style>@import url(https://evil.example/a.css); #m1 .node{fill:url(https://evil.example/b)}</style></svg>'],
  ];

  it.each(HOSTILE)('%s comes out inert', (_name, svg) => {
    expect(problems(svg).length).toBeGreaterThan(0);
    expect(problems(sanitizeDiagramSvg(svg))).toEqual([]);
  });

  it('keeps label text of a removed link', () => {
    const out = parse(sanitizeDiagramSvg('<svg id="m1"><foreignObject><div><a href="javascript:alert(1)">Open me</a></div></foreignObject></svg>'));
    expect(out.textContent).toBe('Open me');
  });

  it('keeps internal references', () => {
    const out = parse(sanitizeDiagramSvg('<svg id="m1"><defs><marker id="arrow"></marker></defs><path marker-end="url(#arrow)" d="M0 0L1 1"></path></svg>'));
    expect(out.querySelector('path')?.getAttribute('marker-end')).toBe('url(#arrow)');
  });

  it('empties a style sheet of a drawing without an id', () => {
    const out = parse(sanitizeDiagramSvg('<svg><style>body{display:none}</style><rect></rect></svg>'));
    expect(out.querySelector('style')?.textContent ?? '').toBe('');
  });
});

describe('scopeDiagramCss', () => {
  it.each([
    ['rule on the diagram', '#d{fill:red}', '#d{fill:red}'],
    ['descendant rule', '#d .node rect{fill:red}', '#d .node rect{fill:red}'],
    ['page-wide rule', 'body{display:none}', ''],
    ['rule on another diagram', '#other .node{fill:red}', ''],
    ['id that only starts like the diagram', '#dx{fill:red}', ''],
    ['mixed selector list', '#d .a, body{color:red}', ''],
    ['import', '@import url(x.css);#d{fill:red}', '#d{fill:red}'],
    ['font face', '@font-face{font-family:x;src:url(https://evil.example/f.woff)}', ''],
    // The whole declaration goes: its value cannot be trusted once it names an address.
    ['outside address in a rule', '#d .a{background:url(https://evil.example/x)}', ''],
    ['outside address beside a colour', '#d .a{fill:red;background:url(https://evil.example/x)}', '#d .a{fill:red}'],
    ['escaped url function', '#d .a{background:\\75 rl(https://evil.example/x);fill:red}', '#d .a{fill:red}'],
    ['image-set with a bare string', '#d .a{background-image:image-set("https://evil.example/x" 1x)}', ''],
    ['address in keyframes', '@keyframes k{to{background:url(https://evil.example/x)}}#d{fill:red}', '#d{fill:red}'],
    ['internal address in a rule', '#d .a{fill:url(#grad)}', '#d .a{fill:url(#grad)}'],
    ['keyframes', '@keyframes dash{to{stroke-dashoffset:0;}}', '@keyframes dash{to{stroke-dashoffset:0;}}'],
    ['media block', '@media (min-width:1px){body{x:y}#d .a{x:y}}', '@media (min-width:1px){#d .a{x:y}}'],
    ['brace inside a string', '#d .a{content:"}body{display:none}"}', '#d .a{content:"}body{display:none}"}'],
    ['comment hiding a brace', '#d .a{/*}*/color:red}body{x:y}', '#d .a{/*}*/color:red}'],
  ])('%s', (_name, css, expected) => {
    expect(scopeDiagramCss(css, 'd')).toBe(expected);
  });
});
