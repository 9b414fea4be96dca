/** Test hooks of the task and project pages, for the end-to-end build only: ids found by name. */
import { query, type SelectOperationName } from '../../src/data';

export interface DetailTestHooks {
  taskIdByTitle(title: string): Promise<string | null>;
  projectIdByName(name: string): Promise<string | null>;
}

declare global {
  interface Window {
    __kestrowDetail?: DetailTestHooks;
  }
}

const firstId = async (operation: SelectOperationName, value: string) => (await query<{ id: string }>(operation, [value]))[0]?.id ?? null;

window.__kestrowDetail = {
  taskIdByTitle: (title) => firstId('test_bridge.select_task_id_by_title_latest', title),
  projectIdByName: (name) => firstId('test_bridge.select_project_id_by_name', name),
};
