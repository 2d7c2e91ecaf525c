/**
 * Printing, which is how a document becomes a PDF. While anything prints —
 * the "Export As" entry or the browser's own print command — the body carries
 * the printing class that the print style hangs on.
 */
import type { Notify } from './importFlow';
import './print.css';

export const PRINTING_CLASS = 'quorvel-printing';
export const PDF_TIP = 'Uncheck "Headers and footers" in the print dialog to remove the page URL and timestamp.';

let pendingTitle: string | null = null;
let savedTitle: string | null = null;
const installed = new WeakSet<Window>();

function beforePrint(): void {
  document.body.classList.add(PRINTING_CLASS);
  if (pendingTitle !== null) {
    savedTitle = document.title;
    document.title = pendingTitle;
  }
}

function afterPrint(): void {
  document.body.classList.remove(PRINTING_CLASS);
  if (savedTitle !== null) document.title = savedTitle;
  savedTitle = null;
  pendingTitle = null;
}

/** Sets the printing class around every print of the page; idempotent. */
export function installPrintHandling(target: Window = window): void {
  if (installed.has(target)) return;
  installed.add(target);
  target.addEventListener('beforeprint', beforePrint);
  target.addEventListener('afterprint', afterPrint);
}

/** Opens the print dialog for the document titled `title`; the page title names the PDF. */
export function printDocument(title: string, notify: Notify, target: Window = window): void {
  installPrintHandling(target);
  pendingTitle = title.trim() || 'document';
  // Browsers that print without the events still get the class and title.
  beforePrint();
  try {
    target.print();
  } finally {
    afterPrint();
    notify('info', 'PDF tip', { description: PDF_TIP, duration: 5000 });
  }
}
