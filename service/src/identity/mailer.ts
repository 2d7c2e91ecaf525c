export interface Mail {
  to: string;
  subject: string;
  text: string;
}

export interface Mailer {
  send(mail: Mail): Promise<void>;
}

export interface Logger {
  info(message: string): void;
  warn(message: string): void;
  error(message: string): void;
}

export const consoleLogger: Logger = {
  info: (m) => console.log(m),
  warn: (m) => console.warn(m),
  error: (m) => console.error(m),
};

export const silentLogger: Logger = { info: () => {}, warn: () => {}, error: () => {} };

/**
 * Delivery for instances without SMTP: the message goes to the service log so an
 * operator can pass the code on, and, in development mode only, into a mailbox
 * that tests and the dev route read.
 */
export class LocalMailer implements Mailer {
  readonly mailbox: Mail[] = [];

  constructor(
    private readonly logger: Logger,
    private readonly keepMailbox: boolean,
  ) {}

  async send(mail: Mail): Promise<void> {
    this.logger.info(`[mail] to ${mail.to}: ${mail.subject}\n${mail.text}`);
    if (this.keepMailbox) {
      this.mailbox.push(mail);
      if (this.mailbox.length > 1000) this.mailbox.shift();
    }
  }

  /** Mail sent to `to`, newest last. */
  messagesFor(to: string): Mail[] {
    const key = to.toLowerCase();
    return this.mailbox.filter((m) => m.to.toLowerCase() === key);
  }
}
