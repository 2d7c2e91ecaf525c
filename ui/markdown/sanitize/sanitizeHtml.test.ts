// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { configureEmbedHosts, resetEmbedHosts, sanitizeHtml } from './index';
import { editorJsonToMarkdown, markdownToHtml } from '../index';

const HOSTILE: [string, string][] = [
  ['event handler on an image', '<img src="x.png" onerror="alert(1)">'],
  ['event handler on a link', '<a href="#" onclick="alert(1)">x</a>'],
  ['event handler on details', '<details open ontoggle="alert(1)"><summary>s</summary></details>'],
  ['javascript link', '<a href="javascript:alert(1)">x</a>'],
  ['javascript link in mixed case', '<a href="JaVaScRiPt:alert(1)">x</a>'],
  ['javascript link with entities', '<a href="&#106;&#97;vascript:alert(1)">x</a>'],
  ['javascript link with a tab inside', '<a href="java&#x09;script:alert(1)">x</a>'],
  ['javascript link with leading spaces', '<a href="  javascript:alert(1)">x</a>'],
  ['javascript image', '<img src="javascript:alert(1)">'],
  ['javascript image in upper case', '<img src="JAVASCRIPT:alert(1)">'],
  ['vbscript link', '<a href="vbscript:msgbox(1)">x</a>'],
  ['data HTML link', '<a href="data:text/html,<script>alert(1)</script>">x</a>'],
  ['data HTML image', '<img src="data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==">'],
  ['data HTML in mixed case', '<a href="DaTa:TeXt/HtMl,hi">x</a>'],
  ['script element', '<p>a</p><script>alert(1)</script>'],
  ['SVG with script', '<svg><script>alert(1)</script><circle r="4"></circle></svg>'],
  ['SVG with an event handler', '<svg onload="alert(1)"><rect width="1" height="1"></rect></svg>'],
  ['SVG with foreignObject', '<svg><foreignObject><img src="x" onerror="alert(1)"></foreignObject></svg>'],
  ['SVG link to javascript', '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>'],
  ['iframe srcdoc', '<iframe srcdoc="<script>alert(1)</script>" src="https://www.youtube.com/embed/abc"></iframe>'],
  ['iframe on another host', '<iframe src="https://evil.example/embed/x"></iframe>'],
  ['iframe on a look-alike host', '<iframe src="https://www.youtube.com.evil.example/embed/x"></iframe>'],
  ['iframe with javascript', '<iframe src="javascript:alert(1)"></iframe>'],
  ['base', '<base href="https://evil.example/">'],
  ['meta refresh', '<meta http-equiv="refresh" content="0;url=javascript:alert(1)">'],
  ['object', '<object data="x.swf"></object>'],
  ['embed', '<embed src="x.swf">'],
  ['form', '<form action="https://evil.example"><input name="a"><button formaction="javascript:alert(1)">go</button></form>'],
  ['style sheet', '<style>body { display: none }</style><p>x</p>'],
  ['mutation through math and style', '<math><mtext><table><mglyph><style><img src=x onerror=alert(1)></style></mglyph></table></mtext></math>'],
  ['gist script', '<div data-gist-embed data-gist-id="u/abc" class="gist-embed"><script src="https://gist.github.com/u/abc.js"></script></div>'],
];

const FORBIDDEN_ELEMENTS = 'script, style, base, meta, object, embed, form, input, button, foreignObject, foreignobject';

/** Whether parsed HTML could run anything or leave the page. */
function problems(html: string): string[] {
  const root = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
  const found: string[] = [];
  for (const el of Array.from(root.querySelectorAll(FORBIDDEN_ELEMENTS))) found.push(`element ${el.nodeName}`);
  for (const el of Array.from(root.querySelectorAll('*'))) {
    for (const attr of Array.from(el.attributes)) {
      // eslint-disable-next-line no-control-regex -- browsers ignore control characters in URLs
      const value = attr.value.replace(/[\u0000-\u0020]/g, '').toLowerCase();
      if (attr.name.toLowerCase().startsWith('on')) found.push(`handler ${attr.name}`);
      if (attr.name === 'srcdoc') found.push('srcdoc');
      if (/^(javascript|vbscript):/.test(value) || value.startsWith('data:text/html')) found.push(`url ${attr.name}=${attr.value}`);
    }
    if (el.nodeName === 'IFRAME' && !/^https:\/\/(www\.youtube\.com\/embed\/|player\.vimeo\.com\/video\/|docs\.google\.com\/viewer\?)/.test(el.getAttribute('src') ?? '')) {
      found.push(`frame ${el.getAttribute('src')}`);
    }
  }
  return found;
}

/** Serialises parsed HTML with attributes in name order, so equal markup compares equal. */
function normalized(html: string): string {
  const body = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
  const write = (node: Node): string => {
    if (node.nodeType === 3) return (node.nodeValue ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;');
    if (node.nodeType !== 1) return '';
    const el = node as Element;
    const attrs = Array.from(el.attributes).map((a) => ` ${a.name}="${a.value.replace(/&/g, '&amp;').replace(/"/g, '&quot;')}"`).sort().join('');
    return `<${el.nodeName.toLowerCase()}${attrs}>${Array.from(el.childNodes).map(write).join('')}</${el.nodeName.toLowerCase()}>`;
  };
  return Array.from(body.childNodes).map(write).join('');
}

afterEach(() => resetEmbedHosts());

describe('sanitizeHtml', () => {
  it.each(HOSTILE)('%s comes out inert', (_name, html) => {
    expect(problems(html).length).toBeGreaterThan(0);
    expect(problems(sanitizeHtml(html))).toEqual([]);
  });

  it('keeps the gist block without its script', () => {
    const out = sanitizeHtml(HOSTILE.find(([n]) => n === 'gist script')![1]);
    expect(normalized(out)).toBe(normalized('<div data-gist-embed data-gist-id="u/abc" class="gist-embed"></div>'));
  });

  it('keeps every construct the Markdown reader produces', () => {
    const source = [
      '# Title', 'Some **bold** *it* ~~s~~ <u>u</u> `code` ==mark== ^sup^ ~sub~ :rocket: [link](https://x.org "T")',
      '- [ ] open\n- [x] done', '1. one\n2. two', '> [!warning]\n> careful', ':::success\nyes\n:::',
      '```js\nlet a = 1 < 2;\n```', '```mermaid\ngraph TD\nA-->B\n```', 'Inline $x^2$ math', '$$\n\\int x\n$$',
      '| a | b |\n| :-: | --: |\n| 1 | 2 |', '[youtube:dQw4w9WgXcQ]', '[vimeo:12345678]', '[pdf:https://x.org/a.pdf]', '[TOC]',
      'Note[^1]', '[^1]: The note', '![pic](kavrinel://img/abc-1z)', '![inline](data:image/png;base64,iVBORw0KGgo=)', '---',
    ].join('\n\n');
    const html = markdownToHtml(source);
    expect(normalized(sanitizeHtml(html))).toBe(normalized(html));
  });

  it('keeps the editor-only elements written into Markdown', () => {
    const html = markdownToHtml(editorJsonToMarkdown({
      type: 'doc',
      content: [
        { type: 'chartBlock', attrs: { config: '{"chartType":"pie"}', width: 600, height: 320 } },
        { type: 'details', attrs: { open: false }, content: [
          { type: 'detailsSummary', content: [{ type: 'text', text: 'More' }] },
          { type: 'detailsContent', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Body' }] }] },
        ] },
        { type: 'paragraph', content: [
          { type: 'documentLink', attrs: { documentId: 'doc_1', documentTitle: 'Plan' } },
          { type: 'fontawesomeIcon', attrs: { icon: 'star', style: 'regular' } },
        ] },
        { type: 'mermaid', attrs: { code: 'graph LR', scale: 2, width: '400px' } },
        { type: 'image', attrs: { src: 'a.png', alt: 'A', width: 120, align: 'left' } },
      ],
    }));
    expect(normalized(sanitizeHtml(html))).toBe(normalized(html));
    const extra = '<span class="has-comment" data-comment-id="c1" data-comment-author="A">t</span>' +
      '<td data-align="center" data-background="#fff" style="text-align: center">x</td>' +
      '<a href="https://x.org" target="_blank" rel="noopener noreferrer nofollow">x</a>';
    expect(normalized(sanitizeHtml(extra))).toBe(normalized(extra));
  });

  it('keeps diagram code with "-->" as data, never as markup', () => {
    const out = sanitizeHtml('<div data-type="mermaid" data-code="A--><img src=x onerror=alert(1)>B"></div>');
    const root = new DOMParser().parseFromString(`<body>${out}</body>`, 'text/html').body;
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('div')?.getAttribute('data-code')).toBe('A--><img src=x onerror=alert(1)>B');
    expect(problems(out)).toEqual([]);
  });

  it.each([
    ['formula with a colon', '<span data-type="inline-math" data-latex="f:A\\to B">f</span>'],
    ['document title with a colon', '<a data-type="document-link" data-document-id="doc_1" data-document-title="Meeting: notes">x</a>'],
    ['comment author with a colon', '<span class="has-comment" data-comment-id="c1" data-comment-author="Dr: Who">t</span>'],
  ])('keeps a data attribute that reads like an address scheme (%s)', (_name, html) => {
    expect(normalized(sanitizeHtml(html))).toBe(normalized(html));
  });

  it('still drops script addresses hidden in data attributes', () => {
    expect(sanitizeHtml('<div data-pdf-embed data-pdf-src="javascript:alert(1)"></div>')).toBe('<div data-pdf-embed=""></div>');
    expect(sanitizeHtml('<div data-pdf-embed data-pdf-src=" JavaScript:alert(1)"></div>')).toBe('<div data-pdf-embed=""></div>');
  });

  it('lets frames through only for the configured players', () => {
    const frame = '<iframe src="https://videos.example/embed/abc"></iframe>';
    expect(sanitizeHtml(frame)).toBe('');
    configureEmbedHosts({ youtubeEmbed: 'https://videos.example/embed/' });
    expect(sanitizeHtml(frame)).toBe(frame);
    expect(sanitizeHtml('<iframe src="https://www.youtube.com/embed/abc"></iframe>')).toBe('');
  });

  it('drops data attributes outside the vocabulary and forces safe link targets', () => {
    expect(sanitizeHtml('<p data-evil="1" data-type="x">t</p>')).toBe('<p data-type="x">t</p>');
    expect(normalized(sanitizeHtml('<a href="https://x.org" target="_blank">x</a>'))).toBe(normalized('<a href="https://x.org" target="_blank" rel="noopener noreferrer nofollow">x</a>'));
  });
});
