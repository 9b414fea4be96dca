import type { Project } from '../../domain/projects';
import { projectTypeForTask, type VisibleTask } from '../../domain/task-record';
import { hostErrorMessage } from '../../bridge/host-error';
import { showErrorToast } from '../../shell/notices/toast-store';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import { useShowEnergy } from '../../shell/preferences';
import { ConditionsCell } from '../pickers/ConditionsCell';
import { ProjectPicker } from '../pickers/ProjectPicker';
import { DurationCell, EnergyCell, ReadyCell, ResolvedDateCell, StartTimeCell } from '../cells';
import { isColumnVisible, surfaceDefaultOf } from '../columns/column-layout';
import { TASK_COLUMNS, type ColumnConfig } from '../columns/column-registry';
import { DetailCard } from '../detail/DetailCard';

const DURATION_STEP_MINUTES = 10;

function shown(columnId: string, config: ColumnConfig, isRoutine: boolean): boolean {
  const column = TASK_COLUMNS.find((candidate) => candidate.id === columnId);
  if (!column || (column.hideOnRoutines && isRoutine)) return false;
  return isColumnVisible(column.id, config, surfaceDefaultOf(column, { isRoutine }));
}

export function PropertiesCard({
  task,
  project,
  config,
  onFieldUpdate,
  onRefresh,
}: {
  task: VisibleTask;
  project: Project | null;
  config: ColumnConfig | null;
  onFieldUpdate: (field: string, value: string | number | null) => Promise<void>;
  onRefresh: () => void;
}) {
  const isRoutine = task.is_routine === 1;
  const showEnergy = useShowEnergy();
  const layoutMode = useLayoutMode();
  const show = (id: string) => config !== null && shown(id, config, isRoutine);
  return (
    <DetailCard title="Properties" collapseKey="task-detail:properties-collapsed">
      <dl className="detail-properties">
        {show('project') && project && (
          <Row label="Project">
            <ProjectPicker
              projectName={project.name}
              currentProjectId={project.id}
              taskProjectType={projectTypeForTask(task)}
              onProjectChange={(projectId) => void onFieldUpdate('project_id', projectId).catch((error: unknown) => showErrorToast(hostErrorMessage(error)))}
            />
          </Row>
        )}
        {/* Energy turned off in the Daily header or in settings leaves the page too. */}
        {showEnergy && show('energy') && (
          <Row label="Energy">
            <EnergyCell task={task} onEnergyChange={(level) => onFieldUpdate('energy_level', level)} layoutMode={layoutMode} />
          </Row>
        )}
        {show('workflow_status') && (
          <Row label="Ready">
            <ReadyCell task={task} onRefresh={onRefresh} />
          </Row>
        )}
        {show('time') && (
          <Row label="Duration">
            <DurationCell task={task} step={DURATION_STEP_MINUTES} onDurationChange={(minutes) => onFieldUpdate('time_estimate', minutes)} />
          </Row>
        )}
        {show('conditions') && (
          <Row label="Conditions">
            <ConditionsCell task={task} onReload={onRefresh} layoutMode={layoutMode} />
          </Row>
        )}
        {show('start_time') && (
          <Row label="Start">
            <StartTimeCell task={task} onStartTimeChange={(value) => onFieldUpdate('start_time', value)} />
          </Row>
        )}
        <Row label="Resolved">
          <ResolvedDateCell task={task} onResolvedDateChange={(value) => onFieldUpdate('resolved_date', value)} />
        </Row>
      </dl>
    </DetailCard>
  );
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="detail-property">
      <dt className="body">{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}
