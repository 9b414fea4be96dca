import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Button } from '../kit/Button';
import { setToastEscape } from '../kit/escape-stack';
import { announce } from './announce';
import { useToastStore, type Toast, type ToastAction } from './toast-store';

/** The pending announcement is cleared after this, so a repeat within it is not spoken twice. */
const ANNOUNCEMENT_CLEAR_MS = 1000;

function useToastAnnouncements(): void {
  const announcement = useToastStore((s) => s.announcement);
  // Spoken once, when the text arrives: a later change of the toast on screen (a dismissal, a
  // queued toast coming up) must not speak it again.
  useEffect(() => {
    if (announcement === null) return;
    const priority = useToastStore.getState().current?.priority;
    announce(announcement, priority === 'error' ? 'assertive' : 'polite');
    const timer = setTimeout(() => useToastStore.getState().clearAnnouncement(), ANNOUNCEMENT_CLEAR_MS);
    return () => clearTimeout(timer);
  }, [announcement]);
}

function useEscapeDismiss(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    setToastEscape(() => useToastStore.getState().dismiss());
    return () => setToastEscape(null);
  }, [active]);
}

function ToastCard({ toast }: { toast: Toast }) {
  const messageRef = useRef<HTMLParagraphElement>(null);
  const [wraps, setWraps] = useState(false);

  // Measured once per toast: whether the message takes more than one line.
  useLayoutEffect(() => {
    const element = messageRef.current;
    if (!element) return;
    const lineHeight = parseFloat(getComputedStyle(element).lineHeight);
    const height = element.getBoundingClientRect().height;
    setWraps(Number.isFinite(lineHeight) && lineHeight > 0 && height > lineHeight * 1.5);
  }, [toast.id]);

  const stacked = toast.secondaryAction !== undefined || (toast.action !== undefined && wraps);
  const run = (action: ToastAction) => {
    action.onClick();
    useToastStore.getState().dismiss();
  };

  return (
    <div className="toast" data-slot="toast" data-priority={toast.priority} data-stacked={stacked} data-toast-id={toast.id}>
      <p ref={messageRef} className="toast-message">
        {toast.message}
      </p>
      <div className="toast-buttons">
        {toast.secondaryAction && (
          <Button variant="ghost" size="sm" onClick={() => run(toast.secondaryAction as ToastAction)}>
            {toast.secondaryAction.label}
          </Button>
        )}
        {toast.action && (
          <Button variant="outline" size="sm" onClick={() => run(toast.action as ToastAction)}>
            {toast.action.label}
          </Button>
        )}
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="Dismiss"
          className="toast-close"
          onClick={() => useToastStore.getState().dismiss()}
        >
          ✕
        </Button>
      </div>
    </div>
  );
}

export function ToastViewport() {
  const current = useToastStore((s) => s.current);
  useToastAnnouncements();
  useEscapeDismiss(current !== null);
  return (
    // No live region of its own: the announcer already speaks each toast once.
    <div className="toast-viewport" data-slot="toast-viewport">
      {current && <ToastCard key={current.id} toast={current} />}
    </div>
  );
}
