import { useState, type ReactNode } from 'react';
import type { Domain } from '../domain/domains';
import { deleteProject, getProjectTaskCount, setProjectStateUnrestricted, updateProject, type Project, type ProjectStatus } from '../domain/projects';
import { undoStore } from '../domain/undo-store';
import type { UndoEntry } from '../data';
import { adaptColorForDark } from '../shell/appearance/adapt-color';
import { useIsDarkAppearance } from '../shell/appearance/appearance';
import { InlineEditCell } from '../shell/kit/inline-edit';
import { navigateTo } from '../shell/navigation/navigation-store';
import { triggerRefresh } from '../shell/notices/refresh-store';
import { CellIconButton } from '../workspace/cells';
import { EyeIcon } from '../workspace/cells/cell-icons';
import { ConfirmDestructiveAction } from '../workspace/dialogs/ConfirmDestructiveAction';
import type { RowFocusProps } from '../workspace/grid/SortableFlatList';
import { DomainPill, ProjectStatusPill } from '../workspace/project-detail/header-pills';
import { PROJECT_STATUS_OPTIONS } from './landing-order';

export interface LandingRowProps {
  project: Project;
  domains: readonly Domain[];
  /** The visible columns in order. */
  columns: readonly string[];
  isRoutine: boolean;
  compact: boolean;
  focus: RowFocusProps;
  onChanged: () => void;
}

const STATUSES = PROJECT_STATUS_OPTIONS.map((option) => option.value);

/** One project of a landing grid: its domain, name and status, changed in place, and its page. */
export function LandingProjectRow({ project, domains, columns, isRoutine, compact, focus, onChanged }: LandingRowProps) {
  const [confirm, setConfirm] = useState<{ hasTasks: boolean } | null>(null);
  const dark = useIsDarkAppearance();
  const kind = isRoutine ? 'routine' : 'project';
  const domain = domains.find((d) => d.id === project.domain_id) ?? null;

  const apply = async (write: Promise<{ undoEntry: UndoEntry | null }>) => {
    try {
      const { undoEntry } = await write;
      if (undoEntry) undoStore.push(undoEntry);
      triggerRefresh();
    } catch (error) {
      console.error('Landing page change failed:', error);
    }
    onChanged();
  };

  const askDelete = async () => {
    const count = await getProjectTaskCount(project.id);
    setConfirm({ hasTasks: count > 0 });
  };

  const cells: Record<string, ReactNode> = {
    domain: (
      <DomainPill
        domainId={domain?.id ?? null}
        domainName={domain?.name ?? null}
        domainOptions={domains}
        onDomainChange={(domainId) => void apply(updateProject(project.id, { domain_id: domainId }))}
        borderColor={domain?.color ? adaptColorForDark(domain.color, dark) : null}
      />
    ),
    name: <InlineEditCell cell="name" value={project.name} ariaLabel={`${kind} name`} onSave={(text) => apply(updateProject(project.id, { name: text }))} />,
    status: (
      <ProjectStatusPill
        state={project.status}
        stateOptions={STATUSES}
        onStateChange={(status) => void apply(setProjectStateUnrestricted(project.id, status as ProjectStatus))}
        onDelete={() => void askDelete()}
      />
    ),
    eye: (
      <CellIconButton dataCell="eye" ariaLabel={`Open ${project.name}`} onClick={() => navigateTo('project', project.id)}>
        <EyeIcon />
      </CellIconButton>
    ),
  };
  const cell = (id: string) => (
    <div key={id} role="gridcell" className="task-row-cell landing-cell" data-column={id}>
      {cells[id]}
    </div>
  );
  const rowProps = { role: 'row', 'aria-rowindex': focus.ariaRowIndex, 'aria-label': project.name, 'data-focused': focus.focused || undefined, onFocus: focus.onFocus };

  return (
    <>
      {compact ? (
        <div {...rowProps} className="task-row landing-row" data-layout="flex">
          <div className="task-row-primary">
            {cell('name')}
            <span className="landing-row-end">{cell('eye')}</span>
          </div>
          <div className="task-row-secondary landing-row-pills">
            {cell('domain')}
            {cell('status')}
          </div>
        </div>
      ) : (
        <div {...rowProps} className="task-row landing-row" data-layout="subgrid">
          {[...columns, 'eye'].map(cell)}
        </div>
      )}
      <ConfirmDestructiveAction
        open={confirm !== null}
        onOpenChange={(open) => !open && setConfirm(null)}
        title={`Remove this ${kind}?`}
        description={confirm?.hasTasks ? `The ${kind} and its tasks will be removed. You can undo this.` : `The ${kind} will be removed. You can undo this.`}
        onConfirm={async () => {
          const { undoEntry } = await deleteProject(project.id);
          undoStore.push(undoEntry);
          triggerRefresh();
          setConfirm(null);
          onChanged();
        }}
      />
    </>
  );
}
