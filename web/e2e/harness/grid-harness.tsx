/** Test build only: two grids sharing the global column layout, so a picker change shows in both. */
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { useRefreshStore } from '../../src/shell/notices/refresh-store';
import { loadGlobalColumnConfig, saveGlobalColumnConfig } from '../../src/workspace/columns/column-config';
import { buildGridTemplate } from '../../src/workspace/columns/column-layout';
import { TASK_COLUMNS, type ColumnConfig } from '../../src/workspace/columns/column-registry';
import { ColumnPicker } from '../../src/workspace/columns/ColumnPicker';
import { ColumnHeaderRow } from '../../src/workspace/grid/ColumnHeaderRow';
import type { SortPair } from '../../src/workspace/grid/task-sort';

function GridFrame({ name }: { name: string }) {
  const refreshKey = useRefreshStore((state) => state.key);
  const [config, setConfig] = useState<ColumnConfig | null>(null);
  const [sort, setSort] = useState<SortPair>({ primary: null, secondary: null });
  useEffect(() => {
    void loadGlobalColumnConfig().then(setConfig);
  }, [refreshKey]);
  if (!config) return null;
  const options = { viewMode: 'flat' as const };
  return (
    <section aria-label={name} style={{ marginBottom: 16 }}>
      <div role="group" aria-label={`${name} controls`} style={{ display: 'flex', justifyContent: 'flex-end' }}>
        <ColumnPicker
          columnRegistry={TASK_COLUMNS}
          columnConfig={config}
          onConfigChanged={setConfig}
          onPersist={saveGlobalColumnConfig}
          {...options}
        />
      </div>
      <div
        role="grid"
        aria-label={`${name} grid`}
        className="column-layout-preview"
        style={{ gridTemplateColumns: buildGridTemplate(TASK_COLUMNS, config, options) }}
      >
        <ColumnHeaderRow
          columnRegistry={TASK_COLUMNS}
          columnConfig={config}
          sort={sort}
          onSortColumn={setSort}
          onConfigChanged={setConfig}
          onPersistColumnOrder={saveGlobalColumnConfig}
          ariaLabel={name}
          {...options}
        />
      </div>
    </section>
  );
}

export function mountGridDemo(): void {
  if (document.querySelector('[data-testid="grid-demo"]')) return;
  const host = document.createElement('div');
  host.dataset['testid'] = 'grid-demo';
  Object.assign(host.style, { position: 'fixed', top: '80px', left: '300px', right: '24px', zIndex: '30', padding: '16px', background: 'var(--background)' });
  document.body.appendChild(host);
  createRoot(host).render(
    <>
      <GridFrame name="Today" />
      <GridFrame name="Errands" />
    </>,
  );
}
