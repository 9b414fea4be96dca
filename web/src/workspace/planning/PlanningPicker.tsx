import { hostErrorMessage } from '../../bridge/host-error';
import { useEffect, useState, type ReactNode } from 'react';
import { updatePlanningProject, type ProjectSelection } from '../../domain/daily-planning';
import { updateProject } from '../../domain/projects';
import { undoStore } from '../../domain/undo-store';
import { ChevronDownIcon } from '../../shell/kit/icons';
import { LoadingState } from '../../shell/kit/LoadingState';
import { showErrorToast } from '../../shell/notices/toast-store';
import { loadPlanningChoices, type PlanningChoices } from './planning-choices';
import { useDailyPlanningStore } from './planning-store';
import { PlanningFilterRow, PlanningProjectRow } from './PlanningRows';

type SectionName = 'projects' | 'routines' | 'filters';

function PlanningSection({
  label,
  selectedCount,
  open,
  onToggle,
  children,
}: {
  label: string;
  selectedCount: number;
  open: boolean;
  onToggle(): void;
  children: ReactNode;
}) {
  return (
    <section className="planning-section" data-open={open ? 'true' : undefined}>
      <button type="button" className="planning-section-header" aria-expanded={open} aria-label={`${label}, ${selectedCount} selected`} onClick={onToggle}>
        <span>
          {label} · {selectedCount}
        </span>
        <ChevronDownIcon className="planning-chevron" data-open={open ? 'true' : undefined} />
      </button>
      {open && <div className="planning-section-body">{children}</div>}
    </section>
  );
}

export function PlanningPicker() {
  const selections = useDailyPlanningStore((s) => s.selections);
  const filterSelections = useDailyPlanningStore((s) => s.filterSelections);
  const [choices, setChoices] = useState<PlanningChoices | null>(null);
  const [expanded, setExpanded] = useState<SectionName | null>(null);

  useEffect(() => {
    let live = true;
    loadPlanningChoices().then(
      (loaded) => {
        if (!live) return;
        const store = useDailyPlanningStore.getState();
        // Coming back from the sort step keeps what the user chose.
        if (store.selections.size === 0) store.setSelections(loaded.selections);
        if (store.filterSelections.size === 0) store.setFilterSelections(loaded.filterSelections);
        setChoices(loaded);
        setExpanded(loaded.projects.length > 0 ? 'projects' : 'routines');
      },
      (error) => live && (showErrorToast(hostErrorMessage(error)), setChoices({ projects: [], routines: [], filters: [], selections: new Map(), filterSelections: new Map() })),
    );
    return () => {
      live = false;
    };
  }, []);

  const toggle = (name: SectionName) => setExpanded((current) => (current === name ? null : name));
  const enabledCount = (list: PlanningChoices['projects']) => list.filter((choice) => selections.get(choice.id)?.enabled).length;

  const setSelection = (selection: ProjectSelection) => useDailyPlanningStore.getState().setSelection(selection.projectId, selection);
  const setCount = (selection: ProjectSelection, taskCount: number) => {
    setSelection({ ...selection, taskCount });
    updatePlanningProject(selection.projectId, { planning_task_count: taskCount }).catch((error: unknown) => showErrorToast(hostErrorMessage(error)));
  };
  const setProgressTask = async (projectId: string, include: boolean) => {
    try {
      const { undoEntry } = await updateProject(projectId, { include_progress_task: include ? 1 : 0 });
      if (undoEntry) undoStore.push(undoEntry);
      setChoices((current) =>
        current && {
          ...current,
          projects: current.projects.map((choice) => (choice.id === projectId ? { ...choice, includeProgressTask: include } : choice)),
        },
      );
    } catch (error) {
      showErrorToast(hostErrorMessage(error));
    }
  };

  const row = (choice: PlanningChoices['projects'][number]) => {
    const selection = selections.get(choice.id);
    if (!selection) return null;
    return (
      <PlanningProjectRow
        key={choice.id}
        choice={choice}
        selection={selection}
        onSelectionChange={setSelection}
        onCountChange={(count) => setCount(selection, count)}
        onProgressTaskChange={(include) => void setProgressTask(choice.id, include)}
      />
    );
  };

  return (
    <LoadingState isLoading={choices === null} completedLabel="Loaded">
      {choices && (
        <div className="planning-picker" data-testid="planning-picker">
          {choices.projects.length > 0 && (
            <PlanningSection label="Projects" selectedCount={enabledCount(choices.projects)} open={expanded === 'projects'} onToggle={() => toggle('projects')}>
              <div className="planning-column-header body-small">Just work on it</div>
              <ul className="planning-rows">{choices.projects.map(row)}</ul>
            </PlanningSection>
          )}
          <PlanningSection label="Routines" selectedCount={enabledCount(choices.routines)} open={expanded === 'routines'} onToggle={() => toggle('routines')}>
            {choices.routines.length === 0 ? (
              <p className="body-small">
                Routines are recurring practices that don't count toward your daily capacity — like a morning ritual or weekly cleaning. Create one
                from the sidebar to schedule it here.
              </p>
            ) : (
              <ul className="planning-rows">{choices.routines.map(row)}</ul>
            )}
          </PlanningSection>
          {choices.filters.length > 0 && (
            <PlanningSection
              label="Filters"
              selectedCount={choices.filters.filter((filter) => filterSelections.get(filter.id)).length}
              open={expanded === 'filters'}
              onToggle={() => toggle('filters')}
            >
              <ul className="planning-rows">
                {choices.filters.map((filter) => (
                  <PlanningFilterRow
                    key={filter.id}
                    filter={filter}
                    selected={filterSelections.get(filter.id) === true}
                    onToggle={() => useDailyPlanningStore.getState().setFilterSelection(filter.id, filterSelections.get(filter.id) !== true)}
                  />
                ))}
              </ul>
            </PlanningSection>
          )}
        </div>
      )}
    </LoadingState>
  );
}
