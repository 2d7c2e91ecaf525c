// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { Toaster } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AIService, KeyVault, indexedDbWrappingKey } from '../../ai';
import { ApiClient } from '../../cloud/api-client';
import { createStorageAccess } from '../../data/storage';
import { usePreferencesStore } from '../preferences/preferencesStore';
import { AISettingsView, AI_SETTINGS_TEXT, statusLine } from './AISettings';

const KEY = 'sk-ant-api03-settings-key-wxyz';
let idb: IDBFactory;
let requests: string[];

function makeService(status: unknown = { provider: 'anthropic', model: 'claude-test', user_key_used: true }) {
  const storage = createStorageAccess(() => localStorage);
  const client = new ApiClient({
    baseUrl: 'https://cloud.test',
    storage,
    isDesktopHost: () => false,
    fetch: (async (input: RequestInfo | URL) => {
      requests.push(String(input));
      return new Response(JSON.stringify(String(input).endsWith('/ai/status') ? status : { content: 'ok' }), { status: 200 });
    }) as typeof fetch,
  });
  return new AIService({ client, storage, vault: new KeyVault({ storage, wrappingKey: indexedDbWrappingKey(idb) }) });
}

function mount(service: AIService, signedIn = true) {
  return render(
    <MemoryRouter>
      <Toaster />
      <AISettingsView isAuthenticated={signedIn} service={service} />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  localStorage.clear();
  idb = new IDBFactory();
  requests = [];
  usePreferencesStore.setState({ aiProvider: 'kavrinel', autoComplete: true, aiHints: true });
  localStorage.setItem('auth_token', 'opaque');
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as unknown as typeof window.matchMedia;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('AI settings', () => {
  it('saves a trimmed key as ciphertext, shows only its ending, and Remove holds after a restart', async () => {
    const service = makeService();
    mount(service);
    await screen.findByText('This server runs claude-test; your own key is used');
    fireEvent.change(screen.getByLabelText('Anthropic API key'), { target: { value: `   ${KEY}  ` } });
    fireEvent.click(screen.getByText('Save key'));
    await screen.findByText(AI_SETTINGS_TEXT.saved);
    expect(screen.getByText('saved key ending …wxyz')).toBeTruthy();
    expect(screen.getByText('Active')).toBeTruthy();
    expect((screen.getByLabelText('Anthropic API key') as HTMLInputElement).value).toBe('');
    expect(document.body.innerHTML).not.toContain(KEY);
    expect(localStorage.getItem('quorvel_user_ai_key')).toMatch(/^enc:v1:/);

    // A new service over the same stores stands for the next start.
    cleanup();
    const restarted = makeService();
    expect(await restarted.getUserAIKey()).toBe(KEY);
    mount(restarted);
    await screen.findByText('saved key ending …wxyz');
    fireEvent.click(screen.getByText('Remove'));
    await screen.findByText(AI_SETTINGS_TEXT.removed);
    expect(screen.queryByText('Active')).toBeNull();
    expect(await makeService().getUserAIKey()).toBeNull();
    expect(localStorage.getItem('quorvel_user_ai_key')).toBeNull();
  });

  it('refuses to save blanks', async () => {
    mount(makeService());
    fireEvent.change(screen.getByLabelText('Anthropic API key'), { target: { value: '    ' } });
    fireEvent.click(screen.getByText('Save key'));
    await screen.findByText(AI_SETTINGS_TEXT.empty);
    expect(localStorage.getItem('quorvel_user_ai_key')).toBeNull();
  });

  it('Off writes none, hides the key form, disables the feature switches, and the client then refuses before any request', async () => {
    const service = makeService();
    mount(service);
    await act(async () => {
      fireEvent.click(screen.getByRole('radio', { name: /Off/ }));
    });
    expect(localStorage.getItem('ai_provider')).toBe('none');
    expect(screen.queryByLabelText('Anthropic API key')).toBeNull();
    expect(screen.getByRole('switch', { name: /Auto-complete/ }).hasAttribute('disabled')).toBe(true);
    const before = requests.length;
    await expect(service.generateContent('x')).rejects.toThrow('AI is disabled in Settings.');
    expect(requests.length).toBe(before);
  });

  it('signed out: an account prompt instead of the key form', () => {
    mount(makeService(), false);
    expect(screen.getByText('Log In').getAttribute('href')).toBe('/login');
    expect(screen.queryByLabelText('Anthropic API key')).toBeNull();
    expect(requests).toEqual([]);
  });

  it('words the server status', async () => {
    expect(statusLine({ provider: 'openai-compatible', model: 'llama3.2', user_key_used: false })).toBe('This server runs llama3.2; your own key is not used');
    mount(makeService({ provider: 'openai-compatible', model: 'qwen', user_key_used: false }));
    await waitFor(() => expect(screen.getByText('This server runs qwen; your own key is not used')).toBeTruthy());
  });
});
