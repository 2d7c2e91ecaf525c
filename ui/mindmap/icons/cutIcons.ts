// Runs under Node at build time (Vite plugin and tests), never in the page.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { getIconData } from '@iconify/utils';

type IconifyJSON = Parameters<typeof getIconData>[0];
type IconifyIcon = NonNullable<ReturnType<typeof getIconData>>;

const require = createRequire(import.meta.url);
const NAME = /^([a-z0-9-]+):([a-z0-9-]+)$/;

/** Icon data of `set:name` icons from the installed `@iconify-json/<set>` packages; unknown names are reported. */
export function cutIcons(names: readonly string[]): { icons: Record<string, IconifyIcon>; missing: string[] } {
  const sets = new Map<string, IconifyJSON>();
  const icons: Record<string, IconifyIcon> = {};
  const missing: string[] = [];
  for (const full of names) {
    const match = NAME.exec(full);
    if (!match) {
      missing.push(full);
      continue;
    }
    const [, prefix, name] = match;
    let set = sets.get(prefix);
    if (!set) {
      try {
        set = JSON.parse(readFileSync(require.resolve(`@iconify-json/${prefix}/icons.json`), 'utf8')) as IconifyJSON;
      } catch {
        missing.push(full);
        continue;
      }
      sets.set(prefix, set);
    }
    const data = getIconData(set, name);
    if (data) icons[full] = data;
    else missing.push(full);
  }
  return { icons, missing };
}
