/** Leaving the program: through the desktop shell's process and opener services. */
import { invoke, isDesktopShell } from '../bridge/invoke';

export async function exitProcess(code = 0): Promise<void> {
  await invoke('plugin:process|exit', { code });
}

export async function restartProcess(): Promise<void> {
  await invoke('plugin:process|restart');
}

/**
 * Opens an http or https address outside the program; anything else is ignored. The desktop
 * shell checks the address against its own list before it opens it.
 */
export function openExternalUrl(address: string): void {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return;
  if (isDesktopShell()) {
    // The opener has nothing to report back to; a refused or failed open leaves the page as it was.
    invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
    return;
  }
  window.open(url.href, '_blank', 'noopener,noreferrer');
}
