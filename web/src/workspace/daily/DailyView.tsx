import { useEffect, useState } from 'react';
import { EmptyState } from '../../shell/kit/EmptyState';
import { Button } from '../../shell/kit/Button';
import { markFirstScreenDrawn } from '../../shell/first-screen';
import { ViewBody, ViewHeader } from '../../shell/layout/ViewHeader';
import { navigateTo, useNavigationStore } from '../../shell/navigation/navigation-store';
import type { DailyViewProps } from '../../shell/navigation/screens';
import { CurrentEnergyPicker } from '../pickers/CurrentEnergyPicker';
import { openPlanningSheet } from '../planning/open-planning';
import { dailySlice, isShownOnDaily, nextAllDoneMessage } from './daily-list';
import { QuickAdd, WelcomeBanner } from '../quick-add';
import { DailyList } from './DailyList';
import { useSeeMoreStore } from './see-more-store';
import { useDailyData } from './use-daily-data';
import { WelcomeBackBanner } from './WelcomeBackBanner';
import { countText } from '../../shell/count-text';

function CalendarIcon() {
  return (
    <svg width="1em" height="1em" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <rect x="3" y="4" width="18" height="18" rx="2" />
      <path d="M16 2v4M8 2v4M3 10h18" />
    </svg>
  );
}

function AllDone() {
  const [message] = useState(nextAllDoneMessage);
  return <EmptyState message={message} testId="all-done" />;
}

export function DailyView({ showWelcomeBanner, onDismissWelcomeBanner }: DailyViewProps) {
  const { data, columnConfig, setColumnConfig, reload } = useDailyData();
  const expanded = useSeeMoreStore((s) => s.seeMoreExpanded);
  const setExpanded = useSeeMoreStore((s) => s.setSeeMoreExpanded);
  const openPlanning = useNavigationStore((s) => s.openPlanning);

  useEffect(() => {
    if (!openPlanning) return;
    useNavigationStore.getState().setOpenPlanning(false);
    openPlanningSheet();
  }, [openPlanning]);

  const shown = data ? data.items.filter(isShownOnDaily) : [];
  const slice = dailySlice(shown, expanded);

  let list = null;
  if (data) {
    if (shown.length === 0 && data.membershipCount > 0) list = <AllDone />;
    else if (data.items.length === 0) list = <EmptyState message="What would you like to focus on?" />;
    else if (columnConfig)
      list = (
        <DailyList
          all={shown}
          visible={slice.visible}
          columnConfig={columnConfig}
          projectInfo={data.projectInfo}
          entityId="daily"
          label="Today's tasks"
          onColumnConfigChanged={setColumnConfig}
          onChanged={reload}
        />
      );
  }

  const listDrawn = list !== null;
  useEffect(() => {
    if (listDrawn) markFirstScreenDrawn('daily');
  }, [listDrawn]);

  return (
    <section aria-label="Daily view" className="view-page daily-view" data-testid="daily-view">
      <ViewHeader title="Daily" icon={<CalendarIcon />} actions={<CurrentEnergyPicker />}>
        {showWelcomeBanner ? <WelcomeBackBanner onDismiss={onDismissWelcomeBanner} /> : <WelcomeBanner nextFocusId="task-input-daily" />}
      </ViewHeader>
      <ViewBody>
        {data?.inboxId && <QuickAdd inputId="task-input-daily" defaultProjectId={data.inboxId} addToDaily onTaskCreated={reload} />}
        {list}
        {!expanded && slice.hiddenCount > 0 && (
          <Button variant="ghost" className="daily-see-more" onClick={() => setExpanded(true)}>
            {`See more (${countText(slice.hiddenCount, 'item', 'items')})`}
          </Button>
        )}
        {expanded && slice.canCollapse && (
          <Button variant="ghost" className="daily-see-more" onClick={() => setExpanded(false)}>
            See less
          </Button>
        )}
        <footer className="daily-footer">
          <Button variant="link" size="sm" onClick={openPlanningSheet}>
            Plan my day
          </Button>
          <span aria-hidden="true">·</span>
          <Button variant="link" size="sm" onClick={() => navigateTo('whats-active')}>
            What's active?
          </Button>
        </footer>
      </ViewBody>
    </section>
  );
}
