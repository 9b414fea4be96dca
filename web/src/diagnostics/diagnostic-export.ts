import { invoke, isDesktopShell } from '../bridge/invoke';
import type { DiagnosticLogEntry } from '../services/diagnostic-log';

export const DIAGNOSTIC_EXPORT_NAME = 'kestrow-diagnostics.json';

export type ExportResult = { success: true } | { success: false; reason: string };

/** Saves a second copy of the log where the user chooses; the stored log is not touched. */
export async function exportDiagnosticLog(entries: DiagnosticLogEntry[]): Promise<ExportResult> {
  if (!isDesktopShell()) return { success: false, reason: 'unsupported' };
  try {
    const path = await invoke('authorize_export_destination', {
      defaultName: DIAGNOSTIC_EXPORT_NAME,
      filters: [{ name: 'JSON', extensions: ['json'] }],
    });
    if (typeof path !== 'string' || path === '') return { success: false, reason: 'cancelled' };
    await invoke('export_text_file', { destPath: path, contents: JSON.stringify(entries, null, 2) });
    return { success: true };
  } catch (failure) {
    // The native commands fail with error records, never with an Error.
    return { success: false, reason: failure instanceof Error ? failure.message : 'write-failed' };
  }
}
