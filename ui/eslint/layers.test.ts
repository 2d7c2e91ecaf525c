import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { RuleTester } from 'eslint';
import { afterAll, describe, it } from 'vitest';
import { createLayerPlugin } from './layers.js';

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.afterAll = afterAll;

const root = fileURLToPath(new URL('..', import.meta.url));
const at = (file: string) => path.join(root, file);
const rule = createLayerPlugin(root).rules['one-way-imports'];
const tester = new RuleTester({ languageOptions: { ecmaVersion: 2022, sourceType: 'module' } });

tester.run('one-way-imports', rule, {
  valid: [
    // down a floor, within a folder, between peers, packages, exempt harnesses
    { filename: at('data/collab/hydration.ts'), code: "import { markdownToHtml } from '../../markdown';" },
    { filename: at('editor/core/nodes.ts'), code: "import { a } from '../blocks/x';" },
    { filename: at('cloud/api-client.ts'), code: "import { b } from '../data/ids';" },
    { filename: at('data/workspace-service.ts'), code: "import { c } from '../cloud/api-client';" },
    { filename: at('markdown/index.ts'), code: "import MarkdownIt from 'markdown-it';" },
    { filename: at('data/collab/hydration.test.ts'), code: "import { d } from '../../editor/core/nodes';" },
    { filename: at('data/collab/bench/run.ts'), code: "import { e } from '../../../e2e/support/browser';" },
    { filename: at('shell/app/App.tsx'), code: "const m = import('../../editor/page/EditorPage');" },
  ],
  invalid: [
    { filename: at('data/collab/hydration.ts'), code: "import { f } from '../../editor/core/nodes';" },
    { filename: at('markdown/yjs.ts'), code: "export { g } from '../data/ids';" },
    { filename: at('platform/bridge/client.ts'), code: "export * from '../../shell/app';" },
    { filename: at('cloud/session.ts'), code: "const h = import('../shell/routes');" },
    { filename: at('editor/page/EditorPage.tsx'), code: "import { i } from '../../shell/tabs/store';" },
  ].map((c) => ({ ...c, errors: [{ messageId: 'upward' }] })),
});
