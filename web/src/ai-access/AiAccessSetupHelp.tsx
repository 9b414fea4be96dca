import { useId, useState } from 'react';
import { WEBSITE_HOST } from '../services/build-settings';
import { Button } from '../shell/kit/Button';
import { showErrorToast, showInfoToast } from '../shell/notices/toast-store';
import { buildSetupPrompt, setupHelpLines } from './ai-access-texts';
import { useMcpStartCommand } from './use-mcp-start-command';

/** The text to paste into the AI app so that it sets itself up. */
export function AiAccessSetupHelp() {
  const command = useMcpStartCommand();
  const [detailsOpen, setDetailsOpen] = useState(false);
  const detailsId = useId();

  if (command.status === 'unavailable') {
    return (
      <div className="ai-access-help">
        <h4 className="ai-access-help-title">Set up your AI app</h4>
        <p>
          We couldn&apos;t find what your AI app needs right now. This can happen if antivirus software removed a file, or the
          install didn&apos;t finish. Reinstalling from {WEBSITE_HOST} is the best first step.
        </p>
        <p>If that doesn&apos;t fix it, send us a bug report.</p>
        <Button variant="outline" size="sm" onClick={command.retry}>
          Try again
        </Button>
      </div>
    );
  }

  const copy = async () => {
    if (command.startCommand === null) {
      showErrorToast("Couldn't copy. Try again.");
      return;
    }
    try {
      await navigator.clipboard.writeText(buildSetupPrompt(command.startCommand));
      showInfoToast('Copied.');
    } catch {
      showErrorToast("Couldn't copy. Try again.");
    }
  };
  const [databaseLine, startLine] =
    command.startCommand === null ? ['', ''] : setupHelpLines(command.dbFileName, command.startCommand);

  return (
    <div className="ai-access-help">
      <h4 className="ai-access-help-title">Set up your AI app</h4>
      <p>
        Copy this, then paste it to Claude (Desktop or Code) and ask it to set up the connection. Restart Claude when it&apos;s
        done.
      </p>
      <div className="ai-access-help-actions">
        <Button variant="outline" size="sm" onClick={() => void copy()}>
          Copy what your AI app needs
        </Button>
        <Button
          variant="outline"
          size="sm"
          aria-expanded={detailsOpen}
          aria-controls={detailsId}
          onClick={() => setDetailsOpen(!detailsOpen)}
        >
          {detailsOpen ? 'Hide what this includes' : 'Show what this includes'}
        </Button>
      </div>
      <div id={detailsId}>
        {detailsOpen && command.startCommand !== null && (
          <p className="ai-access-help-details">
            {databaseLine}
            <br />
            {startLine}
          </p>
        )}
      </div>
    </div>
  );
}
