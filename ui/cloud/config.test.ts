// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { makeCloudConfig, pageValues } from './config';

describe('cloud configuration', () => {
  it.each([
    ['our service beside its API', { apiBaseUrl: 'http://127.0.0.1:7001/' }, 'http://127.0.0.1:7001/identity'],
    ['a real pool by its region', { region: 'eu-west-1', userPoolId: 'eu-west-1_abc' }, 'https://cognito-idp.eu-west-1.amazonaws.com/'],
    ['an explicit address wins', { region: 'eu-west-1', userPoolId: 'p', identityEndpoint: 'https://id.example.com/' }, 'https://id.example.com'],
    ['nothing set: the local service', {}, 'http://localhost:7001/identity'],
  ])('%s', (_name, values, endpoint) => {
    expect(makeCloudConfig(values).identityEndpoint).toBe(endpoint);
  });

  it('has no client secret unless one is configured', () => {
    expect(makeCloudConfig({}).clientSecret).toBeNull();
    expect(makeCloudConfig({}).clientId).toBe('quorvel-local');
  });

  it('reads known string fields from the page head and ignores the rest', () => {
    const doc = new DOMParser().parseFromString(`<html><head><meta name="quorvel-cloud" content='{"apiBaseUrl":"http://127.0.0.1:4100","clientId":7,"evil":"x"}'></head></html>`, 'text/html');
    expect(pageValues(doc)).toEqual({ apiBaseUrl: 'http://127.0.0.1:4100' });
    const broken = new DOMParser().parseFromString(`<html><head><meta name="quorvel-cloud" content="{not json"></head></html>`, 'text/html');
    expect(pageValues(broken)).toEqual({});
  });
});
