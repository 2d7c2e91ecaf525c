// The user-facing notices of the backup queue: paused, restored, delayed. Each is
// shown once per episode so a long outage does not stack toasts.

export interface Notice {
  title: string;
  description: string;
  variant: 'default' | 'destructive';
  duration: number;
}

export const NOTICES = {
  paused: {
    title: '⚠️ Cloud Backup Paused',
    description: 'Your changes are saved locally. Cloud backup will retry automatically when connection improves.',
    variant: 'destructive',
    duration: 10_000,
  },
  restored: { title: '✅ Cloud Backup Restored', description: 'Your documents are now being backed up to the cloud.', variant: 'default', duration: 5_000 },
} as const satisfies Record<string, Notice>;

export function pendingNotice(count: number): Notice {
  return {
    title: '⏳ Cloud Backup Delayed',
    description: `${count} ${count > 1 ? 'backups' : 'backup'} pending. Your changes are safe locally.`,
    variant: 'default',
    duration: 5_000,
  };
}

export class SyncNotificationService {
  private breakerShown = false;
  private recoveryShown = false;
  private breakerShowingUntil = 0;

  constructor(
    private readonly show: (notice: Notice) => void,
    private readonly now: () => number = Date.now,
  ) {}

  notifyCircuitBreakerTriggered(documentId?: string): void {
    if (this.breakerShown) return;
    this.breakerShown = true;
    this.recoveryShown = false;
    this.breakerShowingUntil = this.now() + NOTICES.paused.duration;
    console.warn('⚠️ [SyncNotification] Backup paused', documentId ?? '');
    this.show(NOTICES.paused);
  }

  notifyRecovery(): void {
    if (!this.breakerShown || this.recoveryShown) return;
    this.recoveryShown = true;
    this.breakerShown = false;
    this.breakerShowingUntil = 0;
    this.show(NOTICES.restored);
  }

  notifyPendingSnapshots(count: number): void {
    if (this.now() < this.breakerShowingUntil) return;
    this.show(pendingNotice(count));
  }

  reset(): void {
    this.breakerShown = false;
    this.recoveryShown = false;
    this.breakerShowingUntil = 0;
  }
}
