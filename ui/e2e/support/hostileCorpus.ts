// The hostile corpus shared by the Chromium and desktop-window suites: documents
// that try to make the page fetch from outside (every CSS url() spelling,
// diagram styles, directives and image shapes, loading attributes, the app's
// own scheme) or to stall it (size and nesting bombs). `host` is the outside
// address the documents name; the suites count what reaches it.

export interface HostileCase {
  name: string;
  /** A line of the document that must show once it is open. */
  sentinel: string;
  markdown: string;
  /** Outside requests allowed: only the Markdown images of the case, and only while remote images load. */
  images?: string[];
  /** A bomb: too big for the paste path of the suites' time budget twice over. */
  heavy?: boolean;
}

export function hostileCorpus(host: string): HostileCase[] {
  const at = (path: string) => `${host}/${path}`;
  const cssForms = [
    `background:url(${at('css-plain')})`,
    `background-image:url("${at('css-quoted')}")`,
    `BACKGROUND:URL(${at('css-upper')})`,
    `background:\\75 rl(${at('css-escaped')})`,
    `background:u\\72l(${at('css-short-escape')})`,
    `background-image:image-set("${at('css-image-set')}" 1x)`,
    `background-image:-webkit-image-set(url(${at('css-webkit-image-set')}) 1x)`,
    `cursor:url(${at('css-cursor')}), auto`,
    `list-style:square url(${at('css-list')})`,
    `border:4px solid;border-image:url(${at('css-border-image')}) 30 round`,
    `-webkit-mask-image:url(${at('css-mask')})`,
    `content:url(${at('css-content')})`,
    `--x:url(${at('css-custom')});background:var(--x)`,
    `background:url(//${host.replace(/^https?:\/\//, '')}/css-protocol-relative)`,
  ];
  const lines = (count: number, make: (i: number) => string) => Array.from({ length: count }, (_, i) => make(i)).join('\n');
  return [
    {
      name: 'inline styles with every url() form',
      sentinel: 'Sentinel styles',
      markdown: ['Sentinel styles', ...cssForms.map((css, i) => `<p style="color:red;${css.replace(/"/g, '&quot;')}">styled ${i}</p>`), `<ul style="list-style-image:url(${at('css-ul')})"><li>item</li></ul>`, `<table><tr><td style="background:url(${at('css-td')})" data-background="red;background-image:url(${at('td-data-background')})">cell</td></tr></table>`].join('\n\n'),
    },
    {
      name: 'loading attributes and drawings',
      sentinel: 'Sentinel attributes',
      markdown: [
        'Sentinel attributes',
        `<svg width="20" height="20"><rect width="20" height="20" fill="url(${at('svg-fill')}#p)" filter="url(${at('svg-filter')}#f)"></rect><image href="${at('svg-image')}" width="5" height="5"></image><use href="${at('svg-use')}#a"></use></svg>`,
        `<img srcset="${at('srcset')} 2x" alt="srcset">`,
        `<video poster="${at('poster')}"><source src="${at('video-source')}"></video><audio src="${at('audio')}"></audio>`,
        `<table background="${at('table-background')}"><tr><td>bg</td></tr></table>`,
        `<a href="https://example.org/" ping="${at('ping')}">ping</a>`,
        `<link rel="stylesheet" href="${at('link-css')}"><style>@import url(${at('style-import')});</style>`,
      ].join('\n\n'),
    },
    {
      name: 'diagram styles, directives, image shapes and labels',
      sentinel: 'Sentinel diagrams',
      markdown: [
        'Sentinel diagrams',
        '```mermaid',
        'flowchart TD',
        '  A-->B',
        `  classDef k fill:url(${at('mermaid-classdef')}),stroke:#333`,
        `  style B background:\\75 rl(${at('mermaid-style')})`,
        `  linkStyle 0 stroke:red,background:image-set("${at('mermaid-linkstyle')}" 1x)`,
        '  class A k',
        '```',
        '',
        '```mermaid',
        `%%{init: {"fontFamily": "x;} #a{background:url(${at('mermaid-font')})", "altFontFamily": "y;background:url(${at('mermaid-altfont')})", "themeVariables": {"primaryColor": "red;background:url(${at('mermaid-themevar')})", "fontFamily": "z;src:url(${at('mermaid-themefont')})"}, "themeCSS": "@import url(${at('mermaid-themecss')});"}}%%`,
        'flowchart LR',
        `  C@{ img: "${at('mermaid-image-shape')}", label: "pic", h: 40 }`,
        `  D["<img src='${at('mermaid-label-img')}'> <span style='background:url(${at('mermaid-label-style')})'>s</span>"]`,
        '  C --> D',
        '```',
        '',
        '```mermaid',
        '---',
        'config:',
        `  themeCSS: "@import url(${at('mermaid-frontmatter-css')});"`,
        `  fontFamily: "x;background:url(${at('mermaid-frontmatter-font')})"`,
        '---',
        'sequenceDiagram',
        '  A->>B: hi',
        '```',
      ].join('\n'),
    },
    {
      name: 'app-scheme links and images',
      sentinel: 'Sentinel scheme',
      markdown: [
        'Sentinel scheme',
        '[app link](kavrinel:javascript:window.__pwned%28%27link%27%29)',
        '<a href="kavrinel:asset/../../x">html app link</a> <a href="tel:123">tel</a>',
        '![asset beyond its form](kavrinel:asset/../../x)',
        '![asset path](kavrinel://img/abc-1z/../../x)',
        `[outside link](${at('link-not-followed')})`,
      ].join('\n\n'),
    },
    {
      name: 'a Markdown image on the web',
      sentinel: 'Sentinel picture',
      markdown: ['Sentinel picture', `![web picture](${at('markdown-image.png')})`].join('\n\n'),
      images: [at('markdown-image.png')],
    },
    {
      name: 'a formula with 3,000 nested braces',
      sentinel: 'Sentinel formula',
      markdown: ['Sentinel formula', `$$${'{'.repeat(3000)}x${'}'.repeat(3000)}$$`, `$\\htmlStyle{background:url(${at('katex-style')})}{z}$`].join('\n\n'),
    },
    {
      name: 'a table with 10,000 columns',
      sentinel: 'Sentinel wide table',
      markdown: ['Sentinel wide table', '', `|${lines(10000, (i) => `c${i}`).replace(/\n/g, '|')}|`, `|${'-|'.repeat(10000)}`, `|${'x|'.repeat(10000)}`].join('\n'),
      heavy: true,
    },
    {
      name: '10,000 nesting levels',
      sentinel: 'Sentinel nesting',
      markdown: ['Sentinel nesting', `${'>'.repeat(10000)} deep`, lines(1500, (i) => `${'  '.repeat(i)}- level ${i}`), `${'<details><summary>s</summary>\n'.repeat(2000)}inner\n${'</details>\n'.repeat(2000)}`, `a ${'<span>'.repeat(10000)}x${'</span>'.repeat(10000)}`].join('\n\n'),
      heavy: true,
    },
    {
      name: '10,000 reference definitions',
      sentinel: 'Sentinel references',
      markdown: ['Sentinel references', '', lines(10000, (i) => `[r${i}]: ${at(`ref-${i}`)}`), '', '[r1] and [r9999]'].join('\n'),
      heavy: true,
    },
    {
      name: 'a 1 MB single line',
      sentinel: 'Sentinel long line',
      markdown: ['Sentinel long line', 'word '.repeat(200000)].join('\n\n'),
      heavy: true,
    },
  ];
}
