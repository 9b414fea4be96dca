export * from './AnchoredPopover';
export * from './PopoverWithTrigger';
export * from './popover-placement';
