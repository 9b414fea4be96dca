import { useDrag } from '@use-gesture/react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { getNextActionsForProject } from '../../domain/task-reads';
import type { VisibleTask } from '../../domain/task-record';
import { adaptColorForDark } from '../../shell/appearance/adapt-color';
import { useIsDarkAppearance } from '../../shell/appearance/appearance';
import { Button } from '../../shell/kit/Button';
import { DIRECTION_OF, prefersReducedMotion, swipeAction, type ActiveCard, type CardAction, type CardDirection } from './whats-active';

const SLIDE_OUT_MS = 300;

export interface ActiveProjectCardProps {
  card: ActiveCard;
  showComplete: boolean;
  expanded: boolean;
  flyBack: CardDirection | null;
  onAction(action: CardAction): void;
  onToggleOpen(): void;
  onOpenProject(): void;
}

function CardNextActions({ projectId, onOpenProject }: { projectId: string; onOpenProject(): void }) {
  const [actions, setActions] = useState<VisibleTask[] | null>(null);
  useEffect(() => {
    let live = true;
    getNextActionsForProject(projectId, 5).then(
      (rows) => live && setActions(rows),
      () => live && setActions([]),
    );
    return () => {
      live = false;
    };
  }, [projectId]);
  if (actions === null) return null;
  return (
    <div className="whats-active-next" data-slot="card-next-actions">
      {actions.length === 0 ? (
        <p className="body-small">No next actions</p>
      ) : (
        <ul>
          {actions.map((task) => (
            <li key={task.id}>
              <span className="whats-active-badge">Next</span> {task.title}
            </li>
          ))}
        </ul>
      )}
      <Button variant="link" size="sm" onClick={onOpenProject}>
        See all in project →
      </Button>
    </div>
  );
}

export function ActiveProjectCard({ card, showComplete, expanded, flyBack, onAction, onToggleOpen, onOpenProject }: ActiveProjectCardProps) {
  const dark = useIsDarkAppearance();
  const [leaving, setLeaving] = useState<CardDirection | 'fade' | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const act = (action: CardAction) => {
    if (leaving) return;
    if (prefersReducedMotion()) {
      setLeaving('fade');
      onAction(action);
      return;
    }
    setLeaving(DIRECTION_OF[action]);
    timer.current = setTimeout(() => onAction(action), SLIDE_OUT_MS);
  };

  const bind = useDrag(
    ({ last, tap, velocity, movement }) => {
      if (!last || tap) return;
      const action = swipeAction({ velocity, movement }, showComplete);
      if (action) act(action);
    },
    { axis: 'lock', filterTaps: true, pointer: { touch: true } },
  );

  const onKeyDown = (event: KeyboardEvent<HTMLLIElement>) => {
    if (event.target !== event.currentTarget) return;
    const action: CardAction | null =
      event.key === 'ArrowUp' ? 'keep' : event.key === 'ArrowLeft' ? 'shelve' : event.key === 'ArrowRight' && showComplete ? 'complete' : null;
    if (action) {
      event.preventDefault();
      act(action);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      onToggleOpen();
    }
  };

  const label =
    card.name +
    (card.domainName ? `, ${card.domainName}` : '') +
    '. Arrow keys: Up keeps active, Left shelves' +
    (showComplete ? ', Right completes' : '') +
    '. Enter to open.';
  const color = card.domainColor ? adaptColorForDark(card.domainColor, dark) : null;

  return (
    <li
      {...bind()}
      tabIndex={0}
      aria-label={label}
      className="whats-active-card"
      data-testid="active-project-card"
      data-leaving={leaving ?? undefined}
      data-fly-back={flyBack ?? undefined}
      style={color ? { borderLeft: `3px solid ${color}` } : undefined}
      onKeyDown={onKeyDown}
    >
      <div className="whats-active-card-head">
        <span className="whats-active-card-name">{card.name}</span>
        {card.domainName && <span className="whats-active-card-domain body-small">{card.domainName}</span>}
      </div>
      <div className="whats-active-card-actions">
        <Button variant="outline" size="sm" onClick={() => act('keep')}>
          Keep active
        </Button>
        <Button variant="outline" size="sm" onClick={() => act('shelve')}>
          Shelve
        </Button>
        {showComplete && (
          <Button variant="outline" size="sm" onClick={() => act('complete')}>
            Complete
          </Button>
        )}
        <Button variant="link" size="sm" aria-expanded={expanded} onClick={onToggleOpen}>
          Open
        </Button>
      </div>
      {expanded && <CardNextActions projectId={card.id} onOpenProject={onOpenProject} />}
    </li>
  );
}
