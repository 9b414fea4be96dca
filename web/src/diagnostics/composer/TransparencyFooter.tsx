import { useId, useState } from 'react';
import { Button } from '../../shell/kit/Button';
import { TASK_TEXT_FIELD_LABELS } from './composer-format';

export function TransparencyFooter() {
  const [open, setOpen] = useState(false);
  const id = useId();
  return (
    <div className="composer-footer">
      <p>
        We never collect or send any text that you type like task names, descriptions, etc. Want to see the full list?{' '}
        <Button variant="link" size="xs" aria-expanded={open} aria-controls={id} onClick={() => setOpen(!open)}>
          Learn more
        </Button>
      </p>
      {open && (
        <ul id={id} className="composer-footer-list">
          {TASK_TEXT_FIELD_LABELS.map((label) => (
            <li key={label}>{label}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
