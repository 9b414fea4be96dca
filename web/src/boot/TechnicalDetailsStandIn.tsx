import { useState } from 'react';
import { Button } from '../shell/kit/Button';

export function TechnicalDetailsStandIn({ details }: { details: string }) {
  const [shown, setShown] = useState(false);
  return (
    <div className="boot-details-toggle">
      <Button variant="ghost" size="sm" aria-expanded={shown} onClick={() => setShown((s) => !s)}>
        Show technical details
      </Button>
      {shown && <pre className="boot-details">{details}</pre>}
    </div>
  );
}
