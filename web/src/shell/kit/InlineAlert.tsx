import type { ReactNode } from 'react';
import { ErrorIcon, InfoIcon, WarningIcon } from './icons';

export type InlineAlertType = 'info' | 'warning' | 'error';

export interface InlineAlertProps {
  type: InlineAlertType;
  children: ReactNode;
  role?: string;
  testId?: string;
}

const ICONS = { info: InfoIcon, warning: WarningIcon, error: ErrorIcon } as const;

export function InlineAlert({ type, children, role, testId }: InlineAlertProps) {
  const chosenRole = role ?? (type === 'info' ? 'status' : 'alert');
  const Icon = ICONS[type];
  return (
    <div
      role={chosenRole === 'none' ? undefined : chosenRole}
      data-slot="inline-alert"
      data-type={type}
      data-testid={testId ?? `inline-alert-${type}`}
      className="kit-inline-alert"
    >
      <Icon className="kit-inline-alert-icon" />
      <div className="kit-inline-alert-content">{children}</div>
    </div>
  );
}
