import { invoke, isDesktopShell } from '../bridge/invoke';
import { slugifyFileName } from './file-name';

export type ExportOutcome = 'done' | 'cancelled';

export function noteFileName(printTitle: string, label: string): string {
  return `${slugifyFileName(printTitle, slugifyFileName(label))}.md`;
}

export async function copyToClipboard(text: string): Promise<void> {
  if (!navigator.clipboard) throw new Error('no clipboard');
  await navigator.clipboard.writeText(text);
}

/** Saves the note where the user chooses; the page's own download outside the desktop program. */
export async function downloadMarkdown(fileName: string, contents: string): Promise<ExportOutcome> {
  if (isDesktopShell()) {
    const destPath = await invoke('authorize_export_destination', {
      defaultName: fileName,
      filters: [{ name: 'Markdown', extensions: ['md'] }],
    });
    if (destPath === null || destPath === undefined) return 'cancelled';
    await invoke('export_text_file', { destPath, contents });
    return 'done';
  }
  const url = URL.createObjectURL(new Blob([contents], { type: 'text/markdown' }));
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
  return 'done';
}
