// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { SHAPE_LIBRARY } from '../studio/shapeLibrary';
import { BundledIcon, bundledIconNames, hasBundledIcon } from './BundledIcon';
import { cutIcons } from './cutIcons';

afterEach(cleanup);

// The icon the "Icon card" item gives a new node.
const DEFAULT_ICONS = ['tabler:brand-abstract'];

describe('bundled icons', () => {
  it('resolves every icon the shape library and the defaults name', () => {
    const named = [...DEFAULT_ICONS, ...SHAPE_LIBRARY.map((e) => e.icon).filter((n) => n.includes(':'))];
    expect(named.filter((n) => !hasBundledIcon(n))).toEqual([]);
  });

  it('bundles only what is named, not whole sets', () => {
    expect(bundledIconNames().length).toBeLessThan(300);
  });

  it('reports names that are malformed or absent from the sets', () => {
    const { icons, missing } = cutIcons(['tabler:server', 'tabler:no-such-icon-here', 'nosuchset:x', 'Tabler:Server', 'tabler:../x']);
    expect(Object.keys(icons)).toEqual(['tabler:server']);
    expect(icons['tabler:server'].body).toContain('<path');
    expect(missing).toEqual(['tabler:no-such-icon-here', 'nosuchset:x', 'Tabler:Server', 'tabler:../x']);
  });

  it('draws a known icon from bundled data and an unknown one as a placeholder, without a request', () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const known = render(<BundledIcon name="logos:react" size={32} title="React" />);
    expect(known.container.querySelector('svg')).not.toBeNull();
    const unknown = render(<BundledIcon name="logos:not-bundled" size={32} />);
    expect(unknown.container.querySelector('svg')).toBeNull();
    expect(unknown.container.querySelector('.bundled-icon-placeholder')).not.toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
    fetchSpy.mockRestore();
  });
});
