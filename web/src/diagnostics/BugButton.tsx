import { Button } from '../shell/kit/Button';
import { openComposer } from './bug-reporter-store';
import { BugIcon } from '../shell/kit/icons';
import './crash-banner.css';

/** The floating "Report a bug" button at the window's bottom right. */
export function BugReportButton() {
  return (
    <div className="bug-button">
      <Button variant="outline" size="icon" className="bug-button-round" aria-label="Report a bug" onClick={() => openComposer()}>
        <BugIcon />
      </Button>
    </div>
  );
}
