// Build-time only: the page gets the cut icon data as a module and never asks an icon service.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { cutIcons } from './cutIcons';

export const BUNDLED_ICONS_MODULE = 'virtual:bundled-icons';
const RESOLVED = `\0${BUNDLED_ICONS_MODULE}`;
const NAMES_FILE = fileURLToPath(new URL('./icon-names.json', import.meta.url));

/** Serves `virtual:bundled-icons`: the icons named in icon-names.json, cut from their sets. */
export function bundledIcons(): Plugin {
  return {
    name: 'quorvel-bundled-icons',
    resolveId: (id) => (id === BUNDLED_ICONS_MODULE ? RESOLVED : undefined),
    load(id) {
      if (id !== RESOLVED) return undefined;
      this.addWatchFile(NAMES_FILE);
      const names = JSON.parse(readFileSync(NAMES_FILE, 'utf8')) as string[];
      const { icons, missing } = cutIcons(names);
      if (missing.length > 0) this.error(`Icons not found in the installed sets: ${missing.join(', ')}`);
      return `export default ${JSON.stringify(icons)};`;
    },
  };
}
