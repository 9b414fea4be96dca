import { useId, useState } from 'react';
import { Button } from '../../shell/kit/Button';

export function TechnicalDetailsToggle({ details }: { details: string }) {
  const [open, setOpen] = useState(false);
  const id = useId();
  return (
    <div className="technical-details">
      <Button variant="ghost" size="sm" aria-expanded={open} aria-controls={id} onClick={() => setOpen(!open)}>
        {open ? 'Hide technical details' : 'Show technical details'}
      </Button>
      {open && (
        <pre id={id} className="technical-details-text">
          {details}
        </pre>
      )}
    </div>
  );
}
