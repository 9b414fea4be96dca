import { hostErrorMessage } from '../../shell/bridge/host-error';
import { useCallback, useEffect, useRef, useState } from 'react';
import { getDatabase } from '../../data';
import { recomputeBelowFold } from '../../domain/daily-planning';
import { getTasksForDailyView, type VisibleTask } from '../../domain/tasks';
import { usePreferencesStore } from '../../diagnostics/preferences-store';
import { Button } from '../../shell/kit/Button';
import { showErrorToast } from '../../shell/notices/toast-store';
import { useDailyPlanningStore } from './planning-store';
import type { ProjectInfo } from '../../domain/projects';
import { getProjectInfoBatch } from '../../domain/projects';
import type { ColumnConfig } from '../columns/column-registry';
import { loadGlobalColumnConfig } from '../columns/column-config';
import { DailyList } from '../daily/DailyList';

function ThresholdField({ label, field, min, max }: { label: string; field: 'stretch_count_threshold' | 'stretch_time_threshold'; min: number; max: number }) {
  const value = usePreferencesStore((s) => s.preferences?.[field]);
  return (
    <label className="planning-threshold">
      <span>{label}</span>
      <input
        type="number"
        min={min}
        max={max}
        defaultValue={value ?? ''}
        onChange={(event) => {
          const next = Number(event.target.value);
          if (event.target.value !== '' && Number.isInteger(next) && next >= min && next <= max) {
            usePreferencesStore.getState().updatePreference(field, next).catch((error: unknown) => showErrorToast(hostErrorMessage(error)));
          }
        }}
      />
    </label>
  );
}

export function PlanningSortStep({ onApply }: { onApply(): void }) {
  const [items, setItems] = useState<VisibleTask[] | null>(null);
  const [projectInfo, setProjectInfo] = useState<Map<string, ProjectInfo>>(new Map());
  const [columnConfig, setColumnConfig] = useState<ColumnConfig | null>(null);
  const [panelOpen, setPanelOpen] = useState(false);
  const apply = useRef<HTMLButtonElement>(null);

  const load = useCallback(() => {
    (async () => {
      const today = await getTasksForDailyView();
      setProjectInfo(await getProjectInfoBatch([...new Set(today.map((item) => item.project_id))]));
      setItems(today);
    })().catch((error: unknown) => showErrorToast(hostErrorMessage(error)));
    loadGlobalColumnConfig().then(setColumnConfig, () => {});
  }, []);

  useEffect(() => {
    load();
    const store = useDailyPlanningStore.getState();
    if (!store.bannerShown) store.markBannerShown();
    apply.current?.focus();
  }, [load]);

  const closePanel = async () => {
    setPanelOpen(false);
    try {
      await recomputeBelowFold(getDatabase());
    } catch (error) {
      showErrorToast(hostErrorMessage(error));
    }
    load();
  };

  return (
    <>
      <div className="planning-sort-banner" role="status">
        <p>That's a lot for one day. Take a moment to sort what matters most.</p>
        <Button variant="link" size="sm" aria-expanded={panelOpen} aria-controls="adjust-capacity-panel" onClick={() => setPanelOpen((open) => !open)}>
          {panelOpen ? 'Hide capacity controls' : 'Adjust capacity'}
        </Button>
        {panelOpen && (
          <div id="adjust-capacity-panel" className="planning-capacity">
            <ThresholdField label="Stretch count threshold" field="stretch_count_threshold" min={1} max={20} />
            <ThresholdField label="Stretch time threshold" field="stretch_time_threshold" min={60} max={720} />
            <Button size="sm" onClick={() => void closePanel()}>
              Done
            </Button>
          </div>
        )}
      </div>
      <div className="planning-sort-list">
        {items && columnConfig && (
          <DailyList
            all={items}
            visible={items}
            columnConfig={columnConfig}
            projectInfo={projectInfo}
            entityId="daily-planning-sort"
            label="Sort today's tasks"
            showDismiss={false}
            onColumnConfigChanged={setColumnConfig}
            onChanged={load}
          />
        )}
      </div>
      <div className="planning-footer" data-slot="sheet-footer">
        <Button ref={apply} onClick={onApply}>
          Apply
        </Button>
        <Button variant="outline" onClick={() => useDailyPlanningStore.getState().setPhase('picker')}>
          Back
        </Button>
      </div>
    </>
  );
}
