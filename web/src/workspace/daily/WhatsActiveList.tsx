import { hostErrorMessage } from '../../bridge/host-error';
import { useCallback, useEffect, useRef, useState } from 'react';
import { changeProjectState, createProject } from '../../domain/projects';
import { subscribeUndoApplied, undoStore } from '../../domain/undo-store';
import { Button } from '../../shell/kit/Button';
import { LoadingState } from '../../shell/kit/LoadingState';
import { navigateTo } from '../../shell/navigation/navigation-store';
import type { WhatsActiveListProps } from '../../shell/navigation/screens';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { showErrorToast } from '../../shell/notices/toast-store';
import { openPlanningSheet } from '../planning/open-planning';
import { useDailyPlanningStore } from '../planning/planning-store';
import { reloadAfterUndoDrawn } from '../rows/landed-rows';
import { ActiveProjectCard } from './ActiveProjectCard';
import { isTypingTarget } from './typing-target';
import { cardToReturn, DIRECTION_OF, loadActiveCards, type ActiveCard, type CardAction, type CardDirection, type HandledCard } from './whats-active';

const FLY_BACK_MS = 350;

export function WhatsActiveList({ showComplete, onDone, onBack }: WhatsActiveListProps) {
  const [cards, setCards] = useState<ActiveCard[] | null>(null);
  const [handled, setHandled] = useState<HandledCard[]>([]);
  const [expandedId, setExpandedId] = useState<string | null>(null);
  const [flyBack, setFlyBack] = useState<{ id: string; direction: CardDirection } | null>(null);
  const handledRef = useRef(handled);
  handledRef.current = handled;

  const load = useCallback(() => {
    loadActiveCards().then(setCards, () => setCards([]));
  }, []);
  useEffect(load, [load]);

  useEffect(
    () =>
      subscribeUndoApplied(() => {
        const back = cardToReturn(handledRef.current, undoStore.undoStack);
        if (back) {
          setHandled((list) => list.filter((card) => card.id !== back.id));
          setFlyBack({ id: back.id, direction: back.direction });
          setTimeout(() => setFlyBack((current) => (current?.id === back.id ? null : current)), FLY_BACK_MS);
        }
        reloadAfterUndoDrawn(triggerRefresh);
      }),
    [],
  );

  const allHandled = cards !== null && cards.length > 0 && cards.every((card) => handled.some((h) => h.id === card.id));
  useEffect(() => {
    if (allHandled) onDone?.();
  }, [allHandled, onDone]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || isTypingTarget(event.target)) return;
      // A dialog or the planning sheet above the list takes its own Escape.
      if (event.target instanceof Element && event.target.closest('[role="dialog"], [role="alertdialog"]')) return;
      if (useDailyPlanningStore.getState().open) return;
      if (expandedId !== null) setExpandedId(null);
      else onBack?.();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [expandedId, onBack]);

  const remaining = (cards ?? []).filter((card) => !handled.some((h) => h.id === card.id));
  const listRef = useRef<HTMLUListElement>(null);
  const focusCardAt = (index: number) => {
    const items = listRef.current?.querySelectorAll<HTMLElement>('[data-testid="active-project-card"]') ?? [];
    (items[Math.min(index, items.length - 1)] ?? null)?.focus();
  };

  const runAction = async (card: ActiveCard, action: CardAction) => {
    const done = (entryId: string | null) => {
      const hadFocus = listRef.current?.contains(document.activeElement) ?? false;
      const index = remaining.findIndex((candidate) => candidate.id === card.id);
      setHandled((list) => [...list, { id: card.id, direction: DIRECTION_OF[action], entryId }]);
      // Keyboard users go on with the card that takes this one's place.
      if (hadFocus) requestAnimationFrame(() => focusCardAt(index));
    };
    if (action === 'keep') {
      done(null);
      announce(`${card.name} kept active`);
      return;
    }
    try {
      const { undoEntry } = await changeProjectState(card.id, action === 'shelve' ? 'shelved' : 'completed');
      done(undoEntry.id);
      undoStore.push(undoEntry);
      triggerRefresh();
      announce(`${card.name} ${action === 'shelve' ? 'shelved' : 'completed'}`);
    } catch (error) {
      showErrorToast(hostErrorMessage(error));
      load();
    }
  };

  const createFirstProject = async () => {
    try {
      const { data, undoEntry } = await createProject({ name: 'New project' });
      undoStore.push(undoEntry);
      triggerRefresh();
      navigateTo('project', data.id, { isNew: true });
    } catch (error) {
      showErrorToast(hostErrorMessage(error));
    }
  };


  return (
    <LoadingState isLoading={cards === null} completedLabel="Loaded">
      {cards !== null && cards.length === 0 && (
        <div className="whats-active-empty">
          <p className="font-conversational">Nothing active right now. Want to start something?</p>
          <div className="whats-active-empty-actions">
            <Button autoFocus onClick={() => void createFirstProject()}>
              Create a project
            </Button>
            <Button variant="outline" onClick={openPlanningSheet}>
              Plan my day
            </Button>
          </div>
        </div>
      )}
      {allHandled && (
        <div className="whats-active-empty">
          <p className="font-conversational">All set. Want to plan your day?</p>
          <div className="whats-active-empty-actions">
            <Button autoFocus onClick={openPlanningSheet}>
              Plan my day
            </Button>
            <Button variant="outline" onClick={() => navigateTo('daily')}>
              Go to daily view
            </Button>
          </div>
        </div>
      )}
      {remaining.length > 0 && (
        <ul ref={listRef} className="whats-active-list" aria-label="Active projects">
          {remaining.map((card) => (
            <ActiveProjectCard
              key={card.id}
              card={card}
              showComplete={showComplete}
              expanded={expandedId === card.id}
              flyBack={flyBack?.id === card.id ? flyBack.direction : null}
              onAction={(action) => void runAction(card, action)}
              onToggleOpen={() => setExpandedId((current) => (current === card.id ? null : card.id))}
              onOpenProject={() => navigateTo('project', card.id)}
            />
          ))}
        </ul>
      )}
    </LoadingState>
  );
}
