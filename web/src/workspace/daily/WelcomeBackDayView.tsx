import { Button } from '../../shell/kit/Button';
import { ViewBody, ViewHeader } from '../../shell/layout/ViewHeader';
import { isShownOnDaily } from './daily-list';
import { QuickAdd } from '../quick-add';
import { DailyList } from './DailyList';
import { useDailyData } from './use-daily-data';

export interface WelcomeBackDayViewProps {
  taskIds: readonly string[];
  onWhatsActive(): void;
  onPlan(): void;
}

export function WelcomeBackDayView({ taskIds, onWhatsActive, onPlan }: WelcomeBackDayViewProps) {
  const { data, columnConfig, setColumnConfig, reload } = useDailyData();
  const entered = new Set(taskIds);
  const items = (data?.items ?? []).filter((item) => (entered.size > 0 ? entered.has(item.id) : isShownOnDaily(item)));
  return (
    <div className="view-page welcome-back-flow">
      <ViewHeader title="Here's your day." />
      <ViewBody>
        {data?.inboxId && <QuickAdd inputId="task-input-welcome-tasks" defaultProjectId={data.inboxId} addToDaily onTaskCreated={reload} />}
        {data && columnConfig && (
          <DailyList
            all={items}
            visible={items}
            columnConfig={columnConfig}
            projectInfo={data.projectInfo}
            entityId="welcome-back"
            label="Today's tasks"
            onColumnConfigChanged={setColumnConfig}
            onChanged={reload}
          />
        )}
        <footer className="daily-footer">
          <span>When you're ready:</span>
          <Button variant="link" size="sm" onClick={onWhatsActive}>
            What's active?
          </Button>
          <Button variant="link" size="sm" autoFocus onClick={onPlan}>
            Plan my day
          </Button>
        </footer>
      </ViewBody>
    </div>
  );
}
