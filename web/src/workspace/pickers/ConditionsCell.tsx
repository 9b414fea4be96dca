import { useCallback, useEffect, useState } from 'react';
import { getBlockersForTask, type BlockerWithTitle } from '../../domain/blockers';
import { CellButton } from '../../shell/kit/CellButton';
import { Tooltip, TooltipContent, TooltipTrigger, tooltipFor } from '../../shell/kit/Tooltip';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import { PopoverWithTrigger } from '../popover/PopoverWithTrigger';
import { conditionsLabel, conditionsTooltip, presentConditions, type ConditionName, type ConditionTask } from './conditions';
import { ConditionsPanel, type ConditionRow } from './ConditionsPanel';

export interface ConditionsCellProps {
  task: ConditionTask;
  onReload: () => void;
}

const BADGE_TONE: Record<ConditionName, string> = { blocked: 'danger', waiting: 'info', 'needs breakdown': 'warning' };

export function ConditionsCell({ task, onReload }: ConditionsCellProps) {
  const [blockers, setBlockers] = useState<BlockerWithTitle[]>([]);
  const [openRow, setOpenRow] = useState<ConditionRow>(null);
  const mode = useLayoutMode();

  const refreshBlockers = useCallback(async () => {
    setBlockers(await getBlockersForTask(task.id));
  }, [task.id]);

  useEffect(() => {
    void refreshBlockers().catch(() => {});
  }, [refreshBlockers, task.updated_at]);

  const present = presentConditions(task, blockers.length);
  const tooltip = tooltipFor('conditions', conditionsTooltip(present), mode);
  const button = (
    <CellButton cell="conditions" aria-label={conditionsLabel(present)} onClick={() => setOpenRow(null)}>
      {present.length === 0
        ? '—'
        : present.map((name) => (
            <span key={name} className="picker-condition-badge" data-tone={BADGE_TONE[name]} aria-hidden="true" />
          ))}
    </CellButton>
  );
  const popover = (
    <PopoverWithTrigger
      trigger={button}
      ariaLabel="Conditions"
      fallbackWidth={320}
      fallbackHeight={220}
      measureKey={[blockers.length, openRow, present.length]}
      onOpenChange={(open) => !open && setOpenRow(null)}
    >
      <ConditionsPanel
        task={task}
        blockers={blockers}
        refreshBlockers={refreshBlockers}
        onReload={onReload}
        openRow={openRow}
        onOpenRowChange={setOpenRow}
      />
    </PopoverWithTrigger>
  );
  if (!tooltip) return popover;
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span>{popover}</span>
      </TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
    </Tooltip>
  );
}
