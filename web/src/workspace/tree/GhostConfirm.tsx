/** The question a ghost row asks before it leaves the archive for the live task. */
import { useEffect, useRef, type RefObject } from 'react';
import { Button } from '../../shell/kit/Button';
import { AnchoredPopover } from '../popover/AnchoredPopover';

export interface GhostConfirmProps {
  open: boolean;
  anchorRef: RefObject<HTMLElement | null>;
  projectName: string;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ghostQuestion(projectName: string): string {
  return `This task is still active. Navigate to ${projectName} to interact with it?`;
}

export function GhostConfirm({ open, anchorRef, projectName, onCancel, onConfirm }: GhostConfirmProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => confirmRef.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, [open]);
  const question = ghostQuestion(projectName);
  return (
    <AnchoredPopover open={open} triggerRef={anchorRef} onClose={onCancel} ariaLabel={question} autoFocusFirst={false} fallbackWidth={300} fallbackHeight={120}>
      <div className="tree-ghost-confirm">
        <p>{question}</p>
        <div className="tree-ghost-actions">
          <Button size="sm" variant="outline" onClick={onCancel}>
            Cancel
          </Button>
          <Button ref={confirmRef} size="sm" onClick={onConfirm}>
            Confirm
          </Button>
        </div>
      </div>
    </AnchoredPopover>
  );
}
