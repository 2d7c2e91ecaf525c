import { createServer, type Server } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { cognito, startService, type Running } from './support/harness.js';

/** Just enough of an SMTP server to receive one message per session. */
function fakeSmtp(received: { from: string; to: string[]; data: string }[]): Server {
  return createServer((socket) => {
    let buffer = '';
    let inData = false;
    let current = { from: '', to: [] as string[], data: '' };
    socket.write('220 fake ESMTP\r\n');
    socket.on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      for (;;) {
        if (inData) {
          const end = buffer.indexOf('\r\n.\r\n');
          if (end < 0) return;
          current.data = buffer.slice(0, end);
          buffer = buffer.slice(end + 5);
          inData = false;
          received.push(current);
          current = { from: '', to: [], data: '' };
          socket.write('250 queued\r\n');
          continue;
        }
        const nl = buffer.indexOf('\r\n');
        if (nl < 0) return;
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 2);
        const verb = line.slice(0, 4).toUpperCase();
        if (verb === 'EHLO' || verb === 'HELO') socket.write('250-fake\r\n250 8BITMIME\r\n');
        else if (verb === 'MAIL') { current.from = line; socket.write('250 ok\r\n'); }
        else if (verb === 'RCPT') { current.to.push(line); socket.write('250 ok\r\n'); }
        else if (verb === 'DATA') { inData = true; socket.write('354 go on\r\n'); }
        else if (verb === 'QUIT') { socket.end('221 bye\r\n'); return; }
        else socket.write('250 ok\r\n');
      }
    });
  });
}

describe('mail over SMTP', () => {
  const received: { from: string; to: string[]; data: string }[] = [];
  let smtp: Server;
  let run: Running;

  beforeAll(async () => {
    smtp = fakeSmtp(received);
    await new Promise<void>((r) => smtp.listen(0, '127.0.0.1', () => r()));
    const port = (smtp.address() as { port: number }).port;
    run = await startService({ dev: false, smtp: { host: '127.0.0.1', port, secure: false, user: null, password: null, from: 'Quorvel <no-reply@quorvel.test>' } });
  });
  afterAll(async () => {
    await run.stop();
    await new Promise<void>((r) => smtp.close(() => r()));
  });

  it('sends the confirmation code through the configured server', async () => {
    const email = 'smtp@example.com';
    const up = await cognito(run.identityUrl, 'SignUp', { ClientId: run.config.clientId, Username: email, Password: 'Smtp-Passw0rd!' });
    expect(up.status).toBe(200);
    const end = Date.now() + 10_000;
    while (received.length === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
    expect(received).toHaveLength(1);
    expect(received[0]?.to.join()).toContain(email);
    const code = /verification code is (\d{6})/.exec(received[0]?.data ?? '')?.[1];
    expect(code).toMatch(/^\d{6}$/);
    const confirmed = await cognito(run.identityUrl, 'ConfirmSignUp', { ClientId: run.config.clientId, Username: email, ConfirmationCode: code });
    expect(confirmed.status).toBe(200);
    // Without development mode there is no mailbox route.
    expect((await fetch(`${run.apiUrl}/dev/mailbox`)).status).toBe(404);
  });
});
