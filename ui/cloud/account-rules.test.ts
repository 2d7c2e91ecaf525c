import { describe, expect, it } from 'vitest';
import { activeSessionLine, endSharedVisit, failureText, inviteQuery, passwordStrength, postSignInPath } from './account-rules';
import { IdentityError } from './identity-client';

const TOKEN = 'AbC_def-0123456789xyz';

describe('password strength', () => {
  it.each([
    ['', 0],
    ['abcdefgh', 1],
    ['abcDEFgh', 2],
    ['abcDEF1h', 3],
    ['abcDEF1!', 4],
    ['aB1!', 3],
    ['Short1?', 2], // "?" is not one of the counted symbols, and it is under 8
    ['PASSWORD123456', 2],
  ])('%j scores %i', (password, score) => {
    expect(passwordStrength(password)).toBe(score);
  });
});

describe('where sign-in leads', () => {
  it.each([
    [{ docInvite: TOKEN, invite: TOKEN }, `/invite/${TOKEN}`, `?docInvite=${TOKEN}`],
    [{ invite: TOKEN }, `/workspace-invite/${TOKEN}`, `?invite=${TOKEN}`],
    [{}, '/workspace', ''],
    [{ docInvite: 'short' }, '/workspace', ''],
    [{ docInvite: '../../settings?x=aaaaaaaaaaaaaaaaaaaaaaa' }, '/workspace', ''],
    [{ docInvite: 'https://evil.example/aaaaaaaaaaaaa' }, '/workspace', ''],
    [{ docInvite: 'a'.repeat(201) }, '/workspace', ''],
    [{ docInvite: 'bad token with spaces xx', invite: TOKEN }, `/workspace-invite/${TOKEN}`, `?invite=${TOKEN}`],
  ])('%j -> %s', (params, path, query) => {
    expect(postSignInPath(params)).toBe(path);
    expect(inviteQuery(params)).toBe(query);
  });
});

describe('active session line', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0', 'Edge on Windows — Active now'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 OPR/105.0', 'Opera on Linux — Active now'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36', 'Chrome on Linux — Active now'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14.1; rv:121.0) Gecko/20100101 Firefox/121.0', 'Firefox on macOS — Active now'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Mobile/15E148 Safari/604.1', 'Safari on iOS — Active now'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36', 'Chrome on Android — Active now'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', 'Safari on Linux — Active now'],
    ['curl/8.0', 'Browser on Unknown OS — Active now'],
  ])('%s', (ua, line) => {
    expect(activeSessionLine(ua)).toBe(line);
  });
});

describe('failure texts', () => {
  it.each([
    [new IdentityError('Incorrect email or password.', 'NotAuthorizedException', 'Incorrect username or password.'), undefined, 'Incorrect email or password. (Incorrect username or password.)'],
    [new IdentityError('Same words', 'X', 'Same words'), undefined, 'Same words'],
    [new IdentityError('Mapped', 'X'), 'Shown instead', 'Shown instead'],
    [new Error('plain'), undefined, 'plain'],
  ])('%s', (error, shown, text) => {
    expect(failureText(error, shown)).toBe(text);
  });
});

it('ending a shared-link visit removes its four session keys and nothing else', () => {
  const removed: string[] = [];
  endSharedVisit({ removeItem: (key: string) => void removed.push(key) });
  expect(removed).toEqual(['share_token', 'share_mode', 'document_id', 'shared_yjs_state']);
});
