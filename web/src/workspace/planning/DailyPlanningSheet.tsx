import { hostErrorMessage } from '../../bridge/host-error';
import { useState, type ComponentType } from 'react';
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from '../../shell/kit/Sheet';
import { Button } from '../../shell/kit/Button';
import { getOpenSheetCount } from '../../shell/kit/open-sheet-count';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import { showErrorToast } from '../../shell/notices/toast-store';
import { applyPickedPlan, applySortedPlan } from './planning-apply';
import { useDailyPlanningStore } from './planning-store';
import { PlanningPicker } from './PlanningPicker';
import { PlanningSortStep } from './PlanningSortStep';

const TEXTS = {
  picker: { title: 'Plan your day', description: 'Pick projects, routines, and filters that are active today.' },
  'sort-overlay': {
    title: 'Sort what matters most',
    description: 'Drag to reorder. Tasks beyond your capacity sit under See more on the Daily list.',
  },
} as const;

export interface DailyPlanningSheetProps {
  /** The stretch threshold controls of the sort step's capacity panel. */
  CapacityControls: ComponentType;
}

export function DailyPlanningSheet({ CapacityControls }: DailyPlanningSheetProps) {
  const open = useDailyPlanningStore((s) => s.open);
  const phase = useDailyPlanningStore((s) => s.phase);
  // Until the picker has loaded there is nothing chosen, and applying would clear the day.
  const picked = useDailyPlanningStore((s) => s.selections.size > 0);
  const compact = useLayoutMode() === 'compact';
  const [applying, setApplying] = useState(false);

  const cancel = () => void useDailyPlanningStore.getState().cancelSheet();
  const run = async (apply: () => Promise<void>) => {
    if (applying) return;
    setApplying(true);
    try {
      await apply();
    } catch (error) {
      showErrorToast(hostErrorMessage(error));
    } finally {
      setApplying(false);
    }
  };

  return (
    <Sheet open={open} onOpenChange={(next) => !next && cancel()}>
      <SheetContent
        side={compact ? 'bottom' : 'right'}
        className="planning-sheet"
        data-testid="daily-planning-sheet"
        aria-describedby="daily-planning-sheet-description"
        onEscapeKeyDown={(event) => {
          if (getOpenSheetCount() > 0) event.preventDefault();
        }}
      >
        <SheetHeader>
          <SheetTitle>{TEXTS[phase].title}</SheetTitle>
          <SheetDescription id="daily-planning-sheet-description">{TEXTS[phase].description}</SheetDescription>
        </SheetHeader>
        {phase === 'picker' ? (
          <>
            <div className="planning-sheet-body">
              <PlanningPicker />
            </div>
            <div className="planning-footer" data-slot="sheet-footer">
              <Button disabled={applying || !picked} onClick={() => void run(applyPickedPlan)}>
                Apply
              </Button>
              <Button variant="outline" onClick={cancel}>
                Cancel
              </Button>
            </div>
          </>
        ) : (
          <PlanningSortStep onApply={() => void run(applySortedPlan)} CapacityControls={CapacityControls} />
        )}
      </SheetContent>
    </Sheet>
  );
}
