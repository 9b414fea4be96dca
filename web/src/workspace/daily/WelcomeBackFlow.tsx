import { useEffect, useRef, useState } from 'react';
import { captureAnalyticsEvent } from '../../services/analytics';
import { Button } from '../../shell/kit/Button';
import { ViewBody, ViewHeader } from '../../shell/layout/ViewHeader';
import { navigateTo } from '../../shell/navigation/navigation-store';
import type { WelcomeBackFlowProps } from '../../shell/navigation/screens';
import type { TimeGapTier } from '../../shell/navigation/time-gap-store';
import { announce } from '../../shell/notices/announce';
import { getInboxProject } from '../../domain/projects';
import { openPlanningSheet } from '../planning/open-planning';
import { QuickAdd } from '../quick-add';
import { WelcomeBackDayView } from './WelcomeBackDayView';
import { WhatsActiveList } from './WhatsActiveList';

type Step = 'welcome' | 'whats-active' | 'task-view';

interface StartProps {
  tier: TimeGapTier;
  inboxId?: string | null;
  onTasksAdded?(ids: string[]): void;
  onWhatsActive(): void;
  onPlan(): void;
  onDiveIn(): void;
}

export function WelcomeBackStart({ tier, inboxId, onTasksAdded, onWhatsActive, onPlan, onDiveIn }: StartProps) {
  if (tier === 'extended') {
    return (
      <div className="welcome-back-start" data-tier={tier}>
        <ViewHeader title="Welcome back. Let's start simple." />
        <ViewBody>
          <p className="font-conversational">What would you like to focus on today?</p>
          {inboxId && <QuickAdd inputId="task-input-welcome" defaultProjectId={inboxId} addToDaily onTaskCreated={onTasksAdded} />}
          <div className="welcome-back-actions">
            <Button variant="outline" onClick={onWhatsActive}>
              What's active?
            </Button>
            <Button variant="outline" onClick={onPlan}>
              Plan my day
            </Button>
          </div>
        </ViewBody>
      </div>
    );
  }
  const buttons =
    tier === 'long'
      ? [
          { label: "What's active?", run: onWhatsActive },
          { label: 'Plan my day', run: onPlan },
          { label: 'Just dive in', run: onDiveIn },
        ]
      : [
          { label: 'Plan my day', run: onPlan },
          { label: 'Just dive in', run: onDiveIn },
          { label: "What's active?", run: onWhatsActive },
        ];
  return (
    <div className="welcome-back-start" data-tier={tier}>
      <ViewHeader title="Welcome back. How would you like to start?" />
      <ViewBody>
        <div className="welcome-back-actions">
          {buttons.map((button, index) => (
            <Button key={button.label} variant={index === 0 ? 'default' : 'outline'} autoFocus={index === 0} onClick={button.run}>
              {button.label}
            </Button>
          ))}
        </div>
      </ViewBody>
    </div>
  );
}

export function WelcomeBackFlow({ gapResult, onComplete }: WelcomeBackFlowProps) {
  const tier = gapResult.tier;
  const [step, setStep] = useState<Step>('welcome');
  const [taskIds, setTaskIds] = useState<string[]>([]);
  const [inboxId, setInboxId] = useState<string | null>(null);
  const seen = useRef(false);

  useEffect(() => {
    let live = true;
    getInboxProject().then(
      (inbox) => live && setInboxId(inbox?.id ?? null),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (seen.current) return;
    seen.current = true;
    void captureAnalyticsEvent('welcome_back_seen', { tier });
  }, [tier]);

  const complete = () => {
    void captureAnalyticsEvent('welcome_back_flow_completed', { tier });
    onComplete();
  };
  const planMyDay = () => {
    complete();
    navigateTo('daily');
    openPlanningSheet();
    announce('Welcome back flow complete');
  };
  const diveIn = () => {
    complete();
    navigateTo('daily');
    announce('Welcome back flow complete');
  };
  const whatsActive = () => {
    setStep('whats-active');
    announce('Reviewing active projects and routines');
  };

  const tasksAdded = (ids: string[]) => {
    setTaskIds((current) => [...current, ...ids]);
    setStep('task-view');
    announce("Tasks added. Here's your day.");
  };

  if (step === 'whats-active') {
    const back = () => setStep('welcome');
    return (
      <div className="view-page view-page-padded welcome-back-flow">
        <ViewHeader
          title="What's active?"
          icon={
            <button type="button" className="welcome-back-back" aria-label="Go back" onClick={back}>
              ←
            </button>
          }
        />
        <ViewBody>
          <WhatsActiveList showComplete={tier === 'extended'} onBack={back} />
          <div className="welcome-back-actions">
            <Button variant="link" onClick={planMyDay}>
              Plan my day
            </Button>
            <Button variant="outline" onClick={diveIn}>
              Go to daily view
            </Button>
          </div>
        </ViewBody>
      </div>
    );
  }
  if (step === 'task-view') {
    return <WelcomeBackDayView taskIds={taskIds} onWhatsActive={whatsActive} onPlan={planMyDay} />;
  }
  return (
    <div className="view-page welcome-back-flow">
      <WelcomeBackStart
        tier={tier}
        inboxId={inboxId}
        onTasksAdded={tasksAdded}
        onWhatsActive={whatsActive}
        onPlan={planMyDay}
        onDiveIn={diveIn}
      />
    </div>
  );
}
