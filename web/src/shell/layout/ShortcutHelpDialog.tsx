import { useRef } from 'react';
import { Dialog, DialogContent, DialogTitle } from '../kit/Dialog';
import { shortcutEntries, shortcutText } from '../shortcuts';
import { useShortcutHelpStore } from './shortcut-help-store';

// The quick-add box is a way of typing, not a key of its own.
const KEY_ROWS: ReadonlyArray<readonly [string, string]> = [
  ['New task', 'Type in the input, Enter'],
  ...shortcutEntries.flatMap(([, shortcut]) => (shortcut.help ? [[shortcut.help, shortcutText(shortcut.keys)] as const] : [])),
];

const FEATURES: readonly string[] = [
  'Use #project and @tag in the task input for quick metadata',
  'Click "Plan my day" to curate your daily task list',
  'Create projects and routines from the sidebar',
  'Domains add color coding to your projects (Settings)',
];

export function ShortcutHelpDialog() {
  const open = useShortcutHelpStore((s) => s.open);
  const setOpen = useShortcutHelpStore((s) => s.setOpen);
  const contentRef = useRef<HTMLDivElement>(null);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent
        ref={contentRef}
        aria-describedby={undefined}
        tabIndex={-1}
        className="shortcut-help"
        onOpenAutoFocus={(event) => {
          // The dialog itself takes focus, so the first thing read is its title.
          event.preventDefault();
          contentRef.current?.focus();
        }}
      >
        <DialogTitle>Help</DialogTitle>
        <section aria-labelledby="shortcut-help-keys">
          <h3 id="shortcut-help-keys" className="section-heading">
            Keyboard shortcuts
          </h3>
          <dl className="shortcut-help-list">
            {KEY_ROWS.map(([term, keys]) => (
              <div key={term} className="shortcut-help-row">
                <dt className="body-primary">{term}</dt>
                <dd className="body">
                  <kbd>{keys}</kbd>
                </dd>
              </div>
            ))}
          </dl>
        </section>
        <section aria-labelledby="shortcut-help-features">
          <h3 id="shortcut-help-features" className="section-heading">
            Features
          </h3>
          <ul className="shortcut-help-features body">
            {FEATURES.map((feature) => (
              <li key={feature}>{feature}</li>
            ))}
          </ul>
        </section>
      </DialogContent>
    </Dialog>
  );
}
