import { invoke } from '../bridge/invoke';

/**
 * Saves the text of a data file that could not be read as expected, so that overwriting the
 * file does not destroy it. The native side offers no copy command; the developer-findings
 * file is the one place it appends to and never hands back or sends.
 */
export async function keepAside(fileName: string, text: string): Promise<void> {
  await invoke('append_dev_finding', {
    finding: { category: `unreadable ${fileName}`, description: text },
  });
}

export function randomUuid(): string | null {
  const source = globalThis.crypto as Crypto | undefined;
  return typeof source?.randomUUID === 'function' ? source.randomUUID().toLowerCase() : null;
}
