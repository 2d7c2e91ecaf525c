// Where the cloud lives: the deployment's addresses and identity client. The build
// sets them (VITE_QUORVEL_* variables); a page that is served with a
// <meta name="quorvel-cloud" content="{json}"> in its head takes those values
// instead, so one built interface can be pointed at another service without a rebuild.

import { DEFAULT_API_BASE_URL, DEFAULT_COLLABORATION_URL } from './api-types';

export interface CloudConfig {
  // Base address of the cloud service's HTTP API (no trailing slash).
  apiBaseUrl: string;
  // WebSocket address of the collaboration endpoint.
  collaborationUrl: string;
  region: string;
  userPoolId: string;
  clientId: string;
  // An app client secret. The interface is a public client: a secret shipped in it
  // is no secret, and our own service's default client has none.
  clientSecret: string | null;
  // Address every identity request is posted to.
  identityEndpoint: string;
  // The operator's support mailbox, where account deletion is requested; empty when none.
  supportEmail: string;
  // Public address of the web interface, for links given to other people; empty: the page's own origin.
  appUrl: string;
}

export const DEFAULT_CLIENT_ID = 'quorvel-local';
export const CLOUD_CONFIG_META = 'quorvel-cloud';

type Values = Partial<Record<keyof CloudConfig, string | null | undefined>>;

const trimSlash = (url: string) => url.replace(/\/+$/, '');

// identityEndpointFor gives the identity address: an explicit one, else the regional
// endpoint of a real user pool, else our own service's endpoint beside its API.
export function identityEndpointFor(values: { identityEndpoint?: string | null; region?: string | null; userPoolId?: string | null; apiBaseUrl: string }): string {
  if (values.identityEndpoint) return trimSlash(values.identityEndpoint);
  if (values.region && values.userPoolId) return `https://cognito-idp.${values.region}.amazonaws.com/`;
  return `${trimSlash(values.apiBaseUrl)}/identity`;
}

export function makeCloudConfig(values: Values = {}): CloudConfig {
  const apiBaseUrl = trimSlash(values.apiBaseUrl || DEFAULT_API_BASE_URL);
  return {
    apiBaseUrl,
    collaborationUrl: values.collaborationUrl || DEFAULT_COLLABORATION_URL,
    region: values.region || '',
    userPoolId: values.userPoolId || '',
    clientId: values.clientId || DEFAULT_CLIENT_ID,
    clientSecret: values.clientSecret || null,
    identityEndpoint: identityEndpointFor({ ...values, apiBaseUrl }),
    supportEmail: values.supportEmail || '',
    appUrl: trimSlash(values.appUrl || ''),
  };
}

function buildValues(): Values {
  const env = (import.meta as { env?: Record<string, string | undefined> }).env ?? {};
  return {
    apiBaseUrl: env.VITE_QUORVEL_API_URL,
    collaborationUrl: env.VITE_QUORVEL_WS_URL,
    region: env.VITE_QUORVEL_REGION,
    userPoolId: env.VITE_QUORVEL_USER_POOL_ID,
    clientId: env.VITE_QUORVEL_CLIENT_ID,
    clientSecret: env.VITE_QUORVEL_CLIENT_SECRET,
    identityEndpoint: env.VITE_QUORVEL_IDENTITY_URL,
    supportEmail: env.VITE_QUORVEL_SUPPORT_EMAIL,
    appUrl: env.VITE_QUORVEL_APP_URL,
  };
}

const KNOWN = new Set<keyof CloudConfig>(['apiBaseUrl', 'collaborationUrl', 'region', 'userPoolId', 'clientId', 'clientSecret', 'identityEndpoint', 'supportEmail', 'appUrl']);

// Values from the page's own head; only string fields that this module knows are taken.
export function pageValues(doc: Document | undefined = typeof document !== 'undefined' ? document : undefined): Values {
  const meta = doc?.head?.querySelector(`meta[name="${CLOUD_CONFIG_META}"]`);
  const content = meta?.getAttribute('content');
  if (!content) return {};
  try {
    const parsed = JSON.parse(content) as Record<string, unknown>;
    const out: Values = {};
    for (const [key, value] of Object.entries(parsed)) {
      if (KNOWN.has(key as keyof CloudConfig) && typeof value === 'string') out[key as keyof CloudConfig] = value;
    }
    return out;
  } catch {
    console.warn('Ignoring an unreadable cloud configuration in the page head');
    return {};
  }
}

export const cloudConfig: CloudConfig = makeCloudConfig({ ...buildValues(), ...pageValues() });
