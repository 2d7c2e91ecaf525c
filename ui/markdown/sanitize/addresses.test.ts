// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { isAllowedImageSource, isAllowedLinkTarget, setRemoteImagesAllowed } from './addressRules';
import { cssFetches, filterDeclarations } from './cssFetch';
import { sanitizeHtml } from './sanitizeHtml';

const EVIL = 'https://evil.example/x.png';

// Every way CSS can name an address; each must be seen.
const CSS_LOADS: [string, string][] = [
  ['plain url', `background:url(${EVIL})`],
  ['quoted url', `background-image:url("${EVIL}")`],
  ['upper case', `BACKGROUND:URL(${EVIL})`],
  ['spaces inside', `background:url(   ${EVIL}   )`],
  ['hex escape in the name', `background:\\75 rl(${EVIL})`],
  ['short hex escape', `background:u\\72l(${EVIL})`],
  ['character escape', `background:u\\rl(${EVIL})`],
  ['image-set with a string', `background-image:image-set("${EVIL}" 1x)`],
  ['prefixed image-set', `background-image:-webkit-image-set(url(${EVIL}) 1x)`],
  ['cross-fade', `background-image:cross-fade(url(${EVIL}), url(#a), 50%)`],
  ['cursor', `cursor:url(${EVIL}), auto`],
  ['list image', `list-style:square url(${EVIL})`],
  ['border image', `border-image:url(${EVIL}) 30 round`],
  ['mask image', `-webkit-mask-image:url(${EVIL})`],
  ['shape outside', `shape-outside:url(${EVIL})`],
  ['content', `content:url(${EVIL})`],
  ['custom property', `--bg:url(${EVIL})`],
  ['protocol-relative', 'background:url(//evil.example/x)'],
  ['svg picture', 'background:url(data:image/svg+xml,<svg/>)'],
  ['import', `@import "${EVIL}"`],
  ['font face', `@font-face{src:url(${EVIL})}`],
  ['src function', `src:src("${EVIL}")`],
];

const CSS_INERT: [string, string][] = [
  ['colours and sizes', 'color:red; background-color:#fff; width:10px'],
  ['reference inside the page', 'fill:url(#grad)'],
  ['quoted reference inside the page', 'marker-end:url("#arrow")'],
  ['inline raster picture', 'background:url(data:image/png;base64,iVBORw0KGgo=)'],
  ['url as a word', 'font-family:"url (x)", serif'],
  ['comment between name and bracket', 'x:url/**/(y)'],
];

describe('cssFetches', () => {
  it.each(CSS_LOADS)('sees %s', (_name, css) => expect(cssFetches(css)).toBe(true));
  it.each(CSS_INERT)('lets %s pass', (_name, css) => expect(cssFetches(css)).toBe(false));

  it('drops only the declarations that load', () => {
    expect(filterDeclarations(`color:red; background:url(${EVIL}); width:2px`)).toBe('color:red; width:2px');
    expect(filterDeclarations(`content:"a;b"; cursor:url(${EVIL})`)).toBe('content:"a;b"');
    expect(filterDeclarations('color:red')).toBe('color:red');
  });
});

describe('isAllowedLinkTarget', () => {
  it.each([
    ['https://example.com/a', true],
    ['http://example.com', true],
    ['mailto:ana@example.com', true],
    ['#fn-1', true],
    ['/workspace/doc/doc_1/edit', true],
    ['/workspace', true],
    ['kavrinel:javascript:alert(1)', false],
    ['kavrinel://img/abc-1z', false],
    ['javascript:alert(1)', false],
    ['java\tscript:alert(1)', false],
    ['tel:123', false],
    ['file:///etc/passwd', false],
    ['//evil.example/x', false],
    ['/workspace/../settings', false],
    ['/settings', false],
    ['data:text/html,x', false],
    ['', false],
  ])('%s → %s', (href, allowed) => expect(isAllowedLinkTarget(href)).toBe(allowed));
});

describe('isAllowedImageSource', () => {
  afterEach(() => setRemoteImagesAllowed(true));

  it.each([
    ['kavrinel://img/abc-1z', true, true],
    ['kavrinel://img/abc-1z/../../x', true, false],
    ['kavrinel:asset/../../x', true, false],
    ['KAVRINEL://img/abc-1z', true, false],
    ['data:image/png;base64,iVBORw0KGgo=', true, true],
    ['data:text/html,x', true, false],
    [EVIL, true, true],
    [EVIL, false, false],
    ['//evil.example/x.png', true, false],
    ['pictures/a.png', true, true],
    ['file:///etc/x.png', true, false],
  ])('%s with remote images %s → %s', (src, remote, allowed) => expect(isAllowedImageSource(src, remote)).toBe(allowed));
});

function attributesOf(html: string): string[] {
  const box = document.createElement('div');
  box.innerHTML = html;
  return [...box.querySelectorAll('*')].flatMap((el) => [...el.attributes].map((a) => `${el.localName} ${a.name}=${a.value}`));
}

describe('sanitizeHtml and addresses', () => {
  afterEach(() => setRemoteImagesAllowed(true));

  it.each(CSS_LOADS.filter(([, css]) => !css.startsWith('@')))('takes %s out of a style attribute', (_name, css) => {
    const out = sanitizeHtml(`<p style="color:red; ${css.replace(/"/g, '&quot;')}">x</p>`);
    expect(out).toContain('color:red');
    expect(cssFetches(attributesOf(out).join(' '))).toBe(false);
  });

  it.each([
    ['svg fill', `<svg><rect fill="url(${EVIL}#p)"></rect></svg>`],
    ['svg filter', `<svg><rect filter="url(${EVIL}#f)"></rect></svg>`],
    ['svg image', `<svg><image href="${EVIL}"></image></svg>`],
    ['svg use', `<svg><use href="${EVIL}#a"></use></svg>`],
    ['srcset', `<img srcset="${EVIL} 2x">`],
    ['video poster and source', `<video poster="${EVIL}"><source src="${EVIL}"></video>`],
    ['audio', `<audio src="${EVIL}"></audio>`],
    ['table background', `<table background="${EVIL}"><tr><td>x</td></tr></table>`],
    ['link ping', `<a href="https://example.com" ping="${EVIL}">x</a>`],
    ['app scheme link', '<a href="kavrinel:javascript:alert(1)">x</a>'],
    ['app scheme image beyond its form', '<img src="kavrinel:asset/../../x">'],
  ])('%s loads nothing from outside', (_name, html) => {
    const attrs = attributesOf(sanitizeHtml(html));
    expect(attrs.filter((a) => a.includes('evil.example') || a.includes('kavrinel:'))).toEqual([]);
  });

  it('keeps web pictures while remote images are allowed and blocks them otherwise', () => {
    const html = `<p><img src="${EVIL}" alt="pic"></p>`;
    expect(sanitizeHtml(html)).toContain(`src="${EVIL}"`);
    setRemoteImagesAllowed(false);
    const blocked = sanitizeHtml(html);
    expect(blocked).not.toContain('evil.example');
    expect(blocked).toContain('alt="pic"');
    expect(blocked).toContain('remote-image-blocked');
  });

  it('keeps stored pictures and links to the web, mail and document pages', () => {
    const html = '<a href="https://example.com/a">w</a><a href="mailto:a@example.com">m</a><a href="/workspace/doc/doc_1/edit">d</a><img src="kavrinel://img/abc-1z">';
    expect(attributesOf(sanitizeHtml(html))).toEqual([
      'a href=https://example.com/a',
      'a href=mailto:a@example.com',
      'a href=/workspace/doc/doc_1/edit',
      'img src=kavrinel://img/abc-1z',
    ]);
  });
});
