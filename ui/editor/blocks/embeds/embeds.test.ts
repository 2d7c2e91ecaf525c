// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { setupTestEditors } from '../../testing/editorFixture';
import { configureEmbedHosts, resetEmbedHosts } from '../../../markdown/sanitize';

const makeEditor = setupTestEditors();
afterEach(() => {
  resetEmbedHosts();
});

function rendered(html: string, selector: string): HTMLElement {
  const editor = makeEditor();
  editor.commands.setContent(html);
  const host = document.createElement('div');
  host.innerHTML = editor.getHTML();
  return host.querySelector(selector) as HTMLElement;
}

describe('embeds', () => {
  it('YouTube: a frame on the embed address with the player permissions', () => {
    const div = rendered('<div data-youtube-video data-video-id="dQw4w9WgXcQ"></div>', 'div.youtube-embed');
    expect(div.hasAttribute('data-youtube-video')).toBe(true);
    expect(div.getAttribute('style')).toBe('max-width: 640px; width: 100%;');
    const frame = div.querySelector('iframe')!;
    expect(frame.getAttribute('src')).toBe('https://www.youtube.com/embed/dQw4w9WgXcQ');
    expect(frame.getAttribute('frameborder')).toBe('0');
    expect(frame.getAttribute('allowfullscreen')).toBe('true');
    expect(frame.getAttribute('allow')).toBe('accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture');
  });

  it('Vimeo: a frame on the player address with the quiet query', () => {
    const div = rendered('<div data-vimeo-video data-video-id="76979871"></div>', 'div.vimeo-embed');
    expect(div.getAttribute('style')).toBe('max-width: 640px; width: 100%;');
    const frame = div.querySelector('iframe')!;
    expect(frame.getAttribute('src')).toBe('https://player.vimeo.com/video/76979871?title=0&byline=0&portrait=0');
    expect(frame.getAttribute('allow')).toBe('autoplay; fullscreen; picture-in-picture');
    expect(frame.getAttribute('allowfullscreen')).toBe('true');
  });

  it.each([
    ['<div data-youtube-video data-video-id="x&quot; onload=&quot;alert(1)"></div>', 'div.youtube-embed', 'https://www.youtube.com/embed/'],
    ['<div data-vimeo-video data-video-id="../../evil"></div>', 'div.vimeo-embed', 'https://player.vimeo.com/video/?title=0&byline=0&portrait=0'],
  ])('an invalid video id gives a frame without an id: %s', (html, selector, src) => {
    const div = rendered(html, selector);
    expect(div.getAttribute('data-video-id')).toBe('');
    expect(div.querySelector('iframe')!.getAttribute('src')).toBe(src);
  });

  it('PDF: brackets stripped, a viewer frame for web documents only', () => {
    const div = rendered('<div data-pdf-embed data-pdf-src="[https://example.com/a b.pdf]"></div>', 'div.pdf-embed');
    expect(div.getAttribute('data-pdf-src')).toBe('https://example.com/a b.pdf');
    const frame = div.querySelector('iframe')!;
    expect(frame.getAttribute('src')).toBe('https://docs.google.com/viewer?url=https%3A%2F%2Fexample.com%2Fa%20b.pdf&embedded=true');
    expect(frame.getAttribute('width')).toBe('100%');
    expect(frame.getAttribute('height')).toBe('600px');
    for (const src of ['javascript:alert(1)', 'file:///etc/passwd', 'data:application/pdf;base64,AA==']) {
      const unsafe = rendered(`<div data-pdf-embed data-pdf-src="${src}"></div>`, 'div.pdf-embed');
      expect(unsafe.querySelector('iframe')).toBeNull();
    }
  });

  it('Gist: the gist page in a frame with a link "View Gist: <id>", never GitHub\'s script in the page', () => {
    const div = rendered('<div data-gist-embed data-gist-id="octo/abc123" data-gist-file="main.py"></div>', 'div.gist-embed');
    expect(div.getAttribute('data-gist-id')).toBe('octo/abc123');
    expect(div.getAttribute('data-gist-file')).toBe('main.py');
    expect(div.querySelector('script')).toBeNull();
    expect(div.querySelector('iframe')!.getAttribute('src')).toBe('https://gist.github.com/octo/abc123.pibb?file=main.py');
    const link = div.querySelector('a')!;
    expect(link.textContent).toBe('View Gist: octo/abc123');
    expect(link.getAttribute('href')).toBe('https://gist.github.com/octo/abc123');
    const bad = rendered('<div data-gist-embed data-gist-id="a/b/../c"></div>', 'div.gist-embed');
    expect(bad.children).toHaveLength(0);
  });

  it('frames follow the configured player addresses', () => {
    configureEmbedHosts({ youtubeEmbed: 'https://yt.example/embed/', documentViewer: 'https://viewer.example/v' });
    expect(rendered('<div data-youtube-video data-video-id="dQw4w9WgXcQ"></div>', 'iframe').getAttribute('src')).toBe('https://yt.example/embed/dQw4w9WgXcQ');
    expect(rendered('<div data-pdf-embed data-pdf-src="https://e.example/x.pdf"></div>', 'iframe').getAttribute('src')).toBe('https://viewer.example/v?url=https%3A%2F%2Fe.example%2Fx.pdf&embedded=true');
  });
});
