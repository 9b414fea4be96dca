import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { query, systemMutate } from '../../data';
import { scenarioEngines } from '../../domain/testing/engines';
import { loadColumnConfig, loadGlobalColumnConfig, saveColumnConfig, saveGlobalColumnConfig } from './column-config';
import { DEFAULT_TASK_COLUMN_CONFIG } from './column-registry';

const rows = () => query('column_config.select_view_column_configs', ['local-user', 'global', 'default']);

for (const engine of scenarioEngines()) {
  describe(`column layouts on the ${engine.name} database`, () => {
    beforeAll(() => engine.start());
    afterAll(() => engine.stop());
    beforeEach(() => engine.open());

    it('starts from the defaults, creates the row on the first save and then changes only the given field', async () => {
      expect(await loadGlobalColumnConfig()).toEqual(DEFAULT_TASK_COLUMN_CONFIG);
      await saveGlobalColumnConfig({});
      expect(await loadGlobalColumnConfig()).toEqual(DEFAULT_TASK_COLUMN_CONFIG);
      await saveGlobalColumnConfig({ hidden_columns: ['tags'] });
      await saveGlobalColumnConfig({ column_order: ['name', 'eye'] });
      await saveGlobalColumnConfig({});
      expect(await loadGlobalColumnConfig()).toEqual({ column_order: ['name', 'eye'], hidden_columns: ['tags'] });
      expect(await rows()).toHaveLength(1);
    });

    it('keeps views apart and falls back to the defaults on a broken row', async () => {
      const defaults = { column_order: ['x'], hidden_columns: [] };
      await saveColumnConfig('project', 'p1', { column_order: ['y'] }, defaults);
      expect(await loadColumnConfig('project', 'p1', defaults)).toEqual({ column_order: ['y'], hidden_columns: [] });
      expect(await loadColumnConfig('project', 'p2', defaults)).toEqual(defaults);
      await systemMutate('column_config.upsert_view_column_configs', ['id-2', 'local-user', 'project', 'p1', '[', '[]', 1, 1, 1]);
      expect(await loadColumnConfig('project', 'p1', defaults)).toEqual(defaults);
    });
  });
}
