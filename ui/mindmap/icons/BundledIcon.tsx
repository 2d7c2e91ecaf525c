/**
 * Icons drawn from data bundled at build time, never fetched.
 *
 * To use an icon anywhere in the interface: add its `set:name` (a set of
 * `@iconify-json/*` installed as a dev dependency, e.g. `tabler:server` or
 * `logos:react`) to icon-names.json, then draw it with
 * `<BundledIcon name="tabler:server" size={24} />`. A name that is not
 * bundled draws a neutral placeholder of the same size.
 */
import { Icon } from '@iconify/react/offline';
import ICONS from 'virtual:bundled-icons';

export function hasBundledIcon(name: string | undefined): boolean {
  return name !== undefined && Object.prototype.hasOwnProperty.call(ICONS, name);
}

export function bundledIconNames(): string[] {
  return Object.keys(ICONS);
}

export interface BundledIconProps {
  name: string | undefined;
  size?: number;
  color?: string;
  title?: string;
}

export function BundledIcon({ name, size = 24, color, title }: BundledIconProps) {
  if (!hasBundledIcon(name)) {
    return <span className="bundled-icon-placeholder" role={title ? 'img' : undefined} aria-label={title} aria-hidden={title ? undefined : true} style={{ display: 'inline-block', width: size, height: size, borderRadius: 6, background: '#e2e8f0' }} />;
  }
  return <Icon icon={ICONS[name as string]} width={size} height={size} color={color} aria-label={title} aria-hidden={title ? undefined : true} role={title ? 'img' : undefined} />;
}
