import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { it } from 'vitest';

// Gzip size of the JavaScript the first screen needs: the entry chunk and every
// chunk it imports statically, from a production build with the project's own
// configuration (into a temporary folder, so ui/dist is left alone). The editor
// page's chunk and the heavy renderers load on demand and are listed apart.

const UI = fileURLToPath(new URL('../..', import.meta.url));
const GOAL_KB = 400;

interface ManifestChunk {
  file: string;
  isEntry?: boolean;
  imports?: string[];
  dynamicImports?: string[];
  css?: string[];
  name?: string;
  src?: string;
}

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;

it('initial JavaScript, gzip', async () => {
  const outDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-bundle-bench-'));
  try {
    await build({ root: UI, configFile: path.join(UI, 'vite.config.ts'), logLevel: 'warn', build: { outDir, emptyOutDir: true, manifest: 'manifest.json' } });
    const manifest = JSON.parse(readFileSync(path.join(outDir, 'manifest.json'), 'utf8')) as Record<string, ManifestChunk>;
    const gz = (file: string) => gzipSync(readFileSync(path.join(outDir, file)), { level: 9 }).length;
    const raw = (file: string) => readFileSync(path.join(outDir, file)).length;

    const entryKey = Object.keys(manifest).find((key) => manifest[key].isEntry);
    if (!entryKey) throw new Error('the build has no entry chunk');
    const initial = new Set<string>();
    const visit = (key: string) => {
      if (initial.has(key)) return;
      initial.add(key);
      for (const next of manifest[key].imports ?? []) visit(next);
    };
    visit(entryKey);
    const initialFiles = [...initial].map((key) => manifest[key].file);
    const initialGz = initialFiles.reduce((sum, file) => sum + gz(file), 0);
    const initialRaw = initialFiles.reduce((sum, file) => sum + raw(file), 0);
    const css = [...initial].flatMap((key) => manifest[key].css ?? []);

    const lines = [
      'Initial JavaScript (entry chunk and its static imports), production build, gzip -9:',
      ...initialFiles.map((file) => `  ${file.padEnd(48)} ${kb(raw(file)).padStart(10)} raw  ${kb(gz(file)).padStart(9)} gzip`),
      `  total: ${kb(initialRaw)} raw, ${kb(initialGz)} gzip (goal ${GOAL_KB} KB: ${initialGz / 1024 <= GOAL_KB ? 'met' : 'NOT met'})`,
      `  style sheets of the first screen: ${kb(css.reduce((sum, file) => sum + gz(file), 0))} gzip`,
      'Loaded on demand (largest ten, gzip, with their own static imports not already initial):',
    ];
    const onDemand = Object.keys(manifest).filter((key) => !initial.has(key) && manifest[key].file.endsWith('.js'));
    const sized = onDemand.map((key) => ({ key, file: manifest[key].file, size: gz(manifest[key].file) })).sort((a, b) => b.size - a.size);
    for (const chunk of sized.slice(0, 10)) lines.push(`  ${chunk.file.padEnd(48)} ${kb(chunk.size).padStart(9)}`);
    const editorPage = sized.find((chunk) => /EditorPage/.test(chunk.file));
    if (editorPage) {
      const closure = new Set<string>();
      const walk = (key: string) => {
        if (closure.has(key) || initial.has(key)) return;
        closure.add(key);
        for (const next of manifest[key].imports ?? []) walk(next);
      };
      walk(editorPage.key);
      lines.push(`Opening the editor adds ${kb([...closure].reduce((sum, key) => sum + gz(manifest[key].file), 0))} gzip (${closure.size} chunks) before any diagram, formula or chart loads.`);
    }
    console.log(lines.join('\n'));
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
});
