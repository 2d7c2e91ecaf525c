import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { API_ROUTES } from '../../ui/cloud/api-types.js';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';

// The interface keeps the list of every call it makes; the service must route each one.
describe('every call of the interface has a route', () => {
  let run: Running;
  let user: TestUser;

  beforeAll(async () => {
    run = await startService();
    user = await makeUser(run, 'routes@example.com');
  });
  afterAll(async () => {
    await run.stop();
  });

  it('answers each listed method and path with something other than a routing miss', async () => {
    expect(API_ROUTES.length).toBeGreaterThan(40);
    const misses: string[] = [];
    for (const route of API_ROUTES) {
      const path = route.pattern.replace(/:([A-Za-z]+)/g, (_m, name: string) => (name === 'token' ? 'x'.repeat(43) : randomUUID()));
      const query = (route.query ?? []).map((q) => `${q}=${q === 'cascade' ? 'false' : randomUUID()}`).join('&');
      const r = await api(run.apiUrl, route.method, query ? `${path}?${query}` : path, user.idToken, route.method === 'GET' || route.method === 'DELETE' ? undefined : {});
      if (r.status === 405 || (r.status === 404 && r.body?.detail === 'Not Found')) misses.push(`${route.method} ${route.pattern}`);
      if (r.status >= 500) misses.push(`${route.method} ${route.pattern} answered ${r.status}`);
    }
    expect(misses).toEqual([]);
  });
});
