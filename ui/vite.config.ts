import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { bundledIcons } from './mindmap/icons/vitePlugin';

// The build output is embedded into the desktop executable, so it must not need
// inline scripts: the window's content security policy can then stay strict.
export default defineConfig({
  plugins: [react(), bundledIcons()],
  // Absolute asset paths: the router serves deep paths ("/workspace/doc/1/edit")
  // from the same entry page, where relative paths would point below the route.
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
  },
  server: { port: 5174, strictPort: true, host: '127.0.0.1' },
  test: {
    include: ['{eslint,platform,markdown,shell,data,editor,mindmap,flow,ai,presentation,cloud}/**/*.test.{ts,tsx}'],
    environment: 'node',
    setupFiles: ['./testSetup.ts'],
    testTimeout: 20000,
    // Set-up hooks load grammars and renderers on first use: Vitest's 10 s default is tight on a busy machine.
    hookTimeout: 30000,
    // expect.poll's own default (one second) is too short on a loaded machine.
    expect: { poll: { timeout: 10_000 } },
  },
});
