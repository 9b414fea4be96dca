import * as RadixTooltip from '@radix-ui/react-tooltip';
import { forwardRef, type ComponentPropsWithoutRef, type ReactNode } from 'react';
import { currentLayoutMode, type LayoutMode } from '../layout/layout-mode';

export function TooltipProvider({
  delay = 300,
  hoverableContent = false,
  children,
}: {
  delay?: number;
  hoverableContent?: boolean;
  children: ReactNode;
}) {
  return (
    <RadixTooltip.Provider delayDuration={delay} disableHoverableContent={!hoverableContent}>
      {children}
    </RadixTooltip.Provider>
  );
}

export const Tooltip = RadixTooltip.Root;
export const TooltipTrigger = RadixTooltip.Trigger;

export const TooltipContent = forwardRef<
  HTMLDivElement,
  ComponentPropsWithoutRef<typeof RadixTooltip.Content>
>(function TooltipContent({ sideOffset = 4, className, children, ...props }, ref) {
  return (
    <RadixTooltip.Portal>
      <RadixTooltip.Content
        ref={ref}
        data-slot="tooltip-content"
        sideOffset={sideOffset}
        className={className ? `kit-tooltip ${className}` : 'kit-tooltip'}
        {...props}
      >
        {children}
        <RadixTooltip.Arrow className="kit-tooltip-arrow" />
      </RadixTooltip.Content>
    </RadixTooltip.Portal>
  );
});

export type TooltipGate = 'compact-only';

export const TOOLTIP_GATES: Readonly<Record<string, TooltipGate>> = {
  energy: 'compact-only',
  conditions: 'compact-only',
  inherit: 'compact-only',
  'daily-plan': 'compact-only',
  sidebar: 'compact-only',
  'row-actions': 'compact-only',
  'rail-daily': 'compact-only',
  'rail-inbox': 'compact-only',
  'rail-projects': 'compact-only',
  'rail-routines': 'compact-only',
  'rail-filters': 'compact-only',
};

/** Tooltips stand in for labels only where the compact layout hides the labels. */
export function tooltipFor(id: string, text: string, mode: LayoutMode = currentLayoutMode()): string | undefined {
  return TOOLTIP_GATES[id] === 'compact-only' && mode === 'compact' ? text : undefined;
}
