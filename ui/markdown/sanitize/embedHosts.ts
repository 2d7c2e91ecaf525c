/**
 * Addresses of the outside players behind the embed blocks. They are settings:
 * the Markdown converter builds frames on them and the sanitiser lets frames
 * through only when they point at one of them.
 */
export interface EmbedHosts {
  /** YouTube's embed address; the video id is appended. */
  youtubeEmbed: string;
  /** Vimeo's player address; the video id is appended. */
  vimeoPlayer: string;
  /** GitHub Gist's address; "<id>.js" is appended for the embed script. */
  gistBase: string;
  /** Google Docs' document viewer; "?url=…&embedded=true" is appended. */
  documentViewer: string;
}

const DEFAULT_EMBED_HOSTS: EmbedHosts = {
  youtubeEmbed: 'https://www.youtube.com/embed/',
  vimeoPlayer: 'https://player.vimeo.com/video/',
  gistBase: 'https://gist.github.com/',
  documentViewer: 'https://docs.google.com/viewer',
};

let current: EmbedHosts = { ...DEFAULT_EMBED_HOSTS };

/** getEmbedHosts returns the embed addresses in effect. */
export function getEmbedHosts(): EmbedHosts {
  return current;
}

/** configureEmbedHosts replaces some of the embed addresses (the rest keep their value). */
export function configureEmbedHosts(hosts: Partial<EmbedHosts>): void {
  current = { ...current, ...hosts };
}

/** resetEmbedHosts restores the built-in addresses. */
export function resetEmbedHosts(): void {
  current = { ...DEFAULT_EMBED_HOSTS };
}
