// The start-up sequence: migrate and open the local library, bring up the
// managers, then render. A failure before rendering is logged and the
// application renders all the same, so the page is never left blank.

export interface StartupSteps {
  /** Runs right before the first banner and once more at the next tick. */
  initializePreferences(): void;
  /** Background loops that start with the script (backup retry, registry cleanup). */
  startBackgroundLoops(): void;
  installWindowHandlers(): void;
  migrateLocalStorage(): Promise<void>;
  migrateUnifiedDatabase(): Promise<void>;
  deleteOfflineDatabase(): Promise<void>;
  initWorkspaceService(): Promise<void>;
  /** The start-up sync manager, then the start-up document manager. */
  initManagers(): Promise<void>;
  setDebugHandles(): void;
  render(): void;
}

export type StartupLogger = Pick<Console, 'log' | 'error'>;

export function banner(text: string): string {
  const width = Math.max(40, text.length + 8);
  const pad = width - text.length;
  const left = Math.floor(pad / 2);
  return [
    `╔${'═'.repeat(width)}╗`,
    `║${' '.repeat(left)}${text}${' '.repeat(pad - left)}║`,
    `╚${'═'.repeat(width)}╝`,
  ].join('\n');
}

export interface StartupResult {
  ok: boolean;
  error?: unknown;
}

export async function runStartup(steps: StartupSteps, log: StartupLogger = console): Promise<StartupResult> {
  steps.installWindowHandlers();
  steps.startBackgroundLoops();
  steps.initializePreferences();
  setTimeout(() => steps.initializePreferences(), 0);
  log.log(banner('KAVRINEL STARTING'));

  let result: StartupResult = { ok: true };
  try {
    log.log('🔧 [Step 1] Initializing app infrastructure...');
    await steps.migrateLocalStorage();
    await steps.migrateUnifiedDatabase();
    await steps.deleteOfflineDatabase();
    await steps.initWorkspaceService();

    log.log('🔧 [Step 2] Initializing managers...');
    await steps.initManagers();
    steps.setDebugHandles();
    log.log(banner('MANAGERS INITIALIZED'));
  } catch (error) {
    log.error(banner('INITIALIZATION FAILED'), error);
    result = { ok: false, error };
  }

  if (result.ok) {
    log.log('🔧 [Step 3] Rendering app...');
    steps.render();
    log.log(banner('KAVRINEL READY'));
  } else {
    // Views meet an uninitialised library and show their own errors.
    steps.render();
  }
  return result;
}
