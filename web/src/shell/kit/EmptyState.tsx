import { createElement, useEffect, useRef, type ElementType, type ReactNode } from 'react';
import { announce } from '../notices/announce';

export interface EmptyStateProps {
  message: ReactNode;
  action?: ReactNode;
  as?: ElementType;
  testId?: string;
  /** Null for an empty part of a screen that has content: only a screen with nothing in it says "Empty". */
  announceText?: string | null;
}

export function EmptyState({ message, action, as = 'div', testId = 'empty-state', announceText = 'Empty' }: EmptyStateProps) {
  const announced = useRef(false);
  useEffect(() => {
    if (announced.current || announceText === null) return;
    announced.current = true;
    announce(announceText);
  }, [announceText]);
  return createElement(
    as,
    { 'data-slot': 'empty-state', 'data-testid': testId, className: 'kit-empty-state' },
    <p className="kit-empty-state-message font-conversational">{message}</p>,
    action !== undefined ? <div className="kit-empty-state-action">{action}</div> : null,
  );
}
