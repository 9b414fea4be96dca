/**
 * Checked by the type check only, never run: a call the host or the shell would refuse, or would
 * answer with a key it ignores, must not compile. Each `@ts-expect-error` line must be an error, so
 * a call that starts to type-check fails the build's type check on the unused directive.
 */
import { invoke } from './invoke';

export function misspelledCallsDoNotCompile(): unknown[] {
  return [
    // @ts-expect-error a misspelled argument key
    () => invoke('create_backup', { filename: 'a.db', dbNmae: 'kestrow-beta.db' }),
    // @ts-expect-error a misspelled optional key would be ignored by the host
    () => invoke('db_select', { db: 'sqlite:k.db', operation: 'tasks.x', params: [], identifers: {} }),
    // @ts-expect-error a key of the wrong type
    () => invoke('cleanup_old_backups', { backupType: 'manual', keepCount: '3', dbName: 'k.db' }),
    // @ts-expect-error a required key left out
    () => invoke('restore_backup', { sourcePath: 'a', dbName: 'k.db', allowExternal: false, confirmationToken: 't' }),
    // @ts-expect-error a command with arguments called without them
    () => invoke('list_backups'),
    // @ts-expect-error a command without arguments given one
    () => invoke('get_crash_marker', { force: true }),
    // @ts-expect-error a misspelled shell service key
    () => invoke('plugin:fs|write_fiel', { path: 'x', data: [] }),
    // @ts-expect-error a shell service the capability set does not grant
    () => invoke('plugin:shell|execute', {}),
    // @ts-expect-error a reply read as a type the command does not send
    async (): Promise<string> => invoke('db_execute', { db: 'sqlite:k.db', operation: 'tasks.x', params: [] }),
  ];
}

export function wellFormedCallsCompile(): unknown[] {
  return [
    (): Promise<string> => invoke('get_compiled_channel'),
    (): Promise<number> => invoke('db_execute', { db: 'sqlite:k.db', operation: 'tasks.x', params: [], identifiers: null }),
    (): Promise<string | null> => invoke('get_pending_marker', { dbName: 'k.db' }),
    (): Promise<boolean> => invoke<boolean>('plugin:fs|exists', { path: 'x' }),
  ];
}
