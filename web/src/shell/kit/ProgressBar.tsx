export interface ProgressBarProps {
  /** 0..100; null draws an indeterminate bar. */
  value: number | null;
  label: string;
}

export function clampProgress(value: number): number {
  if (Number.isNaN(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

export function ProgressBar({ value, label }: ProgressBarProps) {
  const clamped = value === null ? null : clampProgress(value);
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={clamped ?? undefined}
      data-slot="progress"
      data-state={clamped === null ? 'indeterminate' : 'determinate'}
      className="kit-progress"
    >
      <div
        data-slot="progress-indicator"
        className="kit-progress-indicator"
        style={{ width: clamped === null ? '50%' : `${clamped}%` }}
      />
    </div>
  );
}
