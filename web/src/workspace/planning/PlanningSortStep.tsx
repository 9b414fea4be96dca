import { hostErrorMessage } from '../../bridge/host-error';
import { useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import { getDatabase } from '../../data';
import { recomputeBelowFold } from '../../domain/daily-planning';
import { getTasksForDailyView } from '../../domain/task-reads';
import type { VisibleTask } from '../../domain/task-record';
import { Button } from '../../shell/kit/Button';
import { showErrorToast } from '../../shell/notices/toast-store';
import { useDailyPlanningStore } from './planning-store';
import type { ProjectInfo } from '../../domain/projects';
import { getProjectInfoBatch } from '../../domain/projects';
import type { ColumnConfig } from '../columns/column-registry';
import { loadGlobalColumnConfig } from '../columns/column-config';
import { DailyList } from '../daily/DailyList';

export interface PlanningSortStepProps {
  onApply(): void;
  /** The stretch threshold controls, as the settings screen draws them. */
  CapacityControls: ComponentType;
}

export function PlanningSortStep({ onApply, CapacityControls }: PlanningSortStepProps) {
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
      <div className="planning-sheet-body">
        {/* The panel lies outside the status region: opening it must not read all its controls aloud. */}
        <div className="planning-sort-banner" role="status">
          <p>That's a lot for one day. Take a moment to sort what matters most.</p>
          <Button variant="link" size="sm" aria-expanded={panelOpen} aria-controls="adjust-capacity-panel" onClick={() => setPanelOpen((open) => !open)}>
            {panelOpen ? 'Hide capacity controls' : 'Adjust capacity'}
          </Button>
        </div>
        {panelOpen && (
          <div id="adjust-capacity-panel" className="planning-capacity">
            <CapacityControls />
            <Button size="sm" onClick={() => void closePanel()}>
              Done
            </Button>
          </div>
        )}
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
              compact
              onColumnConfigChanged={setColumnConfig}
              onChanged={load}
            />
          )}
        </div>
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
