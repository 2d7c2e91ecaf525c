declare module 'virtual:bundled-icons' {
  import type { IconifyIcon } from '@iconify/react/offline';
  const icons: Record<string, IconifyIcon>;
  export default icons;
}
