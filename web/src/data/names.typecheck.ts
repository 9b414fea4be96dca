/**
 * Checked by the type check only, never run: a name the host does not know must not compile.
 * Each line below is an error that `@ts-expect-error` requires; if a name ever type-checks, the
 * build's type check fails on the unused directive.
 */
import { invoke } from '../bridge/invoke';
import type { Database, Operation } from './types';

export function misspelledNamesDoNotCompile(db: Database): unknown[] {
  return [
    // @ts-expect-error a misspelled host command
    () => invoke('creat_backup', {}),
    // @ts-expect-error a shell service is named "plugin:<service>|<call>"
    () => invoke('fs|write_file', {}),
    // @ts-expect-error a misspelled operation in an undo entry's reverse operations
    (): Operation => ({ operationId: 'tasks.insert_into_taks', params: [] }),
    // @ts-expect-error a select operation where a write is expected
    () => db.execute('tasks.select_tasks_visible'),
    // @ts-expect-error a write where a select operation is expected
    () => db.select('tasks.insert_into_tasks'),
  ];
}
