import { useEffect, useRef, useState, type ReactNode } from 'react';
import { announce } from '../notices/announce';
import { Button } from './Button';
import { ProgressBar } from './ProgressBar';

export interface LoadingStateProps {
  isLoading: boolean;
  delay?: number;
  minimumDisplay?: number;
  variant?: 'skeleton' | 'inline' | 'progress';
  label?: string;
  completedLabel?: string | null;
  progress?: number | null;
  stageLabel?: string;
  onCancel?: () => void;
  timeout?: number;
  onTimeout?: () => void;
  error?: ReactNode;
  children?: ReactNode;
}

/**
 * Shows an indicator only for loads slow enough to notice, and keeps it long enough not to
 * flicker once it has appeared.
 */
export function LoadingState({
  isLoading,
  delay = 1000,
  minimumDisplay = 500,
  variant = 'skeleton',
  label = 'Loading...',
  completedLabel = 'Loaded',
  progress = null,
  stageLabel,
  onCancel,
  timeout = 30000,
  onTimeout,
  error,
  children,
}: LoadingStateProps) {
  const [showing, setShowing] = useState(false);
  const shownAt = useRef<number | null>(null);
  const latest = useRef({ label, completedLabel, onTimeout });
  latest.current = { label, completedLabel, onTimeout };
  // The delay's timer can fire after the load has ended and its content is drawn, before the effect
  // that would clear it runs; it must not then cover that content, which would be drawn again.
  const loadingNow = useRef(isLoading);
  loadingNow.current = isLoading;

  useEffect(() => {
    if (!isLoading) return;
    const showTimer = setTimeout(() => {
      if (!loadingNow.current) return;
      shownAt.current = Date.now();
      setShowing(true);
      announce(latest.current.label);
    }, delay);
    const timeoutTimer = setTimeout(() => {
      if (loadingNow.current) latest.current.onTimeout?.();
    }, timeout);
    return () => {
      clearTimeout(showTimer);
      clearTimeout(timeoutTimer);
    };
  }, [isLoading, delay, timeout]);

  useEffect(() => {
    if (isLoading || shownAt.current === null) return;
    const remaining = Math.max(0, minimumDisplay - (Date.now() - shownAt.current));
    const hideTimer = setTimeout(() => {
      shownAt.current = null;
      setShowing(false);
      const done = latest.current.completedLabel;
      if (done) announce(done);
    }, remaining);
    return () => clearTimeout(hideTimer);
  }, [isLoading, minimumDisplay]);

  if (error !== undefined && error !== null && error !== false) {
    return <div data-slot="loading-error">{error}</div>;
  }
  if (!showing) return <>{children}</>;

  return (
    <div data-slot="loading" data-variant={variant} aria-busy="true" aria-label={label} className="kit-loading">
      {variant === 'skeleton' && (
        <div className="kit-skeleton">
          <div className="kit-skeleton-bar" style={{ width: '75%' }} />
          <div className="kit-skeleton-bar" style={{ width: '50%' }} />
          <div className="kit-skeleton-bar" style={{ width: '83.333%' }} />
        </div>
      )}
      {variant === 'inline' && (
        <div className="kit-loading-inline">
          <div className="kit-skeleton-bar kit-loading-inline-bar" />
          <span className="body">{label}</span>
        </div>
      )}
      {variant === 'progress' && (
        <div className="kit-loading-progress">
          <ProgressBar value={progress} label={stageLabel ?? 'Loading progress'} />
          {stageLabel !== undefined && <p className="body">{stageLabel}</p>}
        </div>
      )}
      {onCancel && (
        <Button
          variant="ghost"
          size="sm"
          aria-label="Stop"
          onClick={() => {
            onCancel();
            announce('Stopped');
          }}
        >
          Stop
        </Button>
      )}
    </div>
  );
}
