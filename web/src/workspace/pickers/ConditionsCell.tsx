import { useCallback, useEffect, useState } from 'react';
import { getBlockersForTask, type BlockerWithTitle } from '../../domain/blockers';
import { CellButton } from '../../shell/kit/CellButton';
import { Tooltip, TooltipContent, TooltipTrigger, tooltipFor } from '../../shell/kit/Tooltip';
import type { LayoutMode } from '../../shell/layout/layout-mode';
import { PopoverWithTrigger } from '../popover/PopoverWithTrigger';
import { conditionsLabel, conditionsTooltip, presentConditions, type ConditionName, type ConditionTask } from './conditions';
import { ConditionsPanel, type ConditionRow } from './ConditionsPanel';

export interface ConditionsCellProps {
  task: ConditionTask;
  onReload: () => void;
  /** The grid's count for the row; the blockers themselves are then read only while the popover is open. */
  blockerCount?: number;
  /** Read once by the screen, not by every row. */
  layoutMode: LayoutMode;
}

/** Reads the blockers as it mounts and whenever the task changes; a counted row mounts it only while its popover is open. */
function BlockerReader({ read, version }: { read: () => Promise<void>; version: string }) {
  useEffect(() => {
    // A failed read leaves the last counts shown; the next change reads again.
    void read().catch(() => {});
  }, [read, version]);
  return null;
}

const BADGE_TONE: Record<ConditionName, string> = { blocked: 'danger', waiting: 'info', 'needs breakdown': 'warning' };

export function ConditionsCell({ task, onReload, blockerCount, layoutMode }: ConditionsCellProps) {
  const [blockers, setBlockers] = useState<BlockerWithTitle[]>([]);
  const [openRow, setOpenRow] = useState<ConditionRow>(null);
  const [open, setOpen] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const counted = blockerCount !== undefined;

  const refreshBlockers = useCallback(async () => {
    setBlockers(await getBlockersForTask(task.id));
    setLoaded(true);
  }, [task.id]);


  const present = presentConditions(task, counted && !(open && loaded) ? blockerCount : blockers.length);
  const tooltip = tooltipFor('conditions', conditionsTooltip(present), layoutMode);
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
      onOpenChange={(isOpen) => {
        setOpen(isOpen);
        if (isOpen) return;
        setOpenRow(null);
        setLoaded(false);
      }}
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
  const reader = (!counted || open) && <BlockerReader read={refreshBlockers} version={task.updated_at} />;
  if (!tooltip) {
    return (
      <>
        {popover}
        {reader}
      </>
    );
  }
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span>{popover}</span>
      </TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
      {reader}
    </Tooltip>
  );
}
