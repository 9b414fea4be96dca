import type { ReactNode } from 'react';
import { useLongPressTooltip } from '../shell/kit/long-press';
import { Tooltip, TooltipContent, TooltipTrigger } from '../shell/kit/Tooltip';
import { useLayoutMode } from '../shell/layout/layout-mode';

export interface RailButtonProps {
  name: string;
  icon: ReactNode;
  active?: boolean;
  onClick(): void;
}

/** An icon button of the rail; its name shows as a tooltip only where labels are hidden (compact). */
export function RailButton({ name, icon, active = false, onClick }: RailButtonProps) {
  const compact = useLayoutMode() === 'compact';
  const tooltip = useLongPressTooltip(() => onClick());
  const button = (
    <button
      type="button"
      className="sidebar-icon-button sidebar-rail-button"
      aria-label={name}
      aria-current={active ? 'page' : undefined}
      {...(compact ? tooltip.triggerProps : { onClick })}
      ref={(node) => {
        tooltip.triggerRef.current = node;
      }}
    >
      {icon}
    </button>
  );
  if (!compact) return button;
  return (
    <Tooltip open={tooltip.open} onOpenChange={tooltip.setOpen}>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent side="right">{name}</TooltipContent>
    </Tooltip>
  );
}
