export type Politeness = 'polite' | 'assertive';

export const ANNOUNCEMENT_LIFETIME_MS = 7000;
/** Screen readers ignore text added to a live region in the same moment it appears. */
const FIRST_MESSAGE_DELAY_MS = 100;

let container: HTMLDivElement | null = null;
let logs: Record<Politeness, HTMLDivElement> | null = null;
/** Messages that arrive while a new container settles; they follow the first in order. */
let waiting: Array<[Politeness, string]> | null = null;

function createLog(politeness: Politeness): HTMLDivElement {
  const log = document.createElement('div');
  log.setAttribute('role', 'log');
  log.setAttribute('aria-live', politeness);
  log.setAttribute('aria-relevant', 'additions');
  log.dataset['politeness'] = politeness;
  return log;
}

function append(politeness: Politeness, message: string): void {
  if (!logs) return;
  const line = document.createElement('div');
  // Always text: announcements carry names typed by the user or written by other programs.
  line.textContent = message;
  logs[politeness].appendChild(line);
  setTimeout(() => line.remove(), ANNOUNCEMENT_LIFETIME_MS);
}

/** Speaks a message through a screen reader without moving focus. */
export function announce(message: string, politeness: Politeness = 'polite'): void {
  if (typeof document === 'undefined' || !document.body) return;
  if (container && container.isConnected && logs) {
    if (waiting) waiting.push([politeness, message]);
    else append(politeness, message);
    return;
  }
  const created = document.createElement('div');
  created.className = 'visually-hidden';
  created.dataset['slot'] = 'announcer';
  const assertive = createLog('assertive');
  const polite = createLog('polite');
  created.append(assertive, polite);
  document.body.insertBefore(created, document.body.firstChild);
  container = created;
  logs = { assertive, polite };
  const queue: Array<[Politeness, string]> = [[politeness, message]];
  waiting = queue;
  setTimeout(() => {
    if (waiting === queue) waiting = null;
    if (container !== created || !created.isConnected) return;
    for (const [p, m] of queue) append(p, m);
  }, FIRST_MESSAGE_DELAY_MS);
}
