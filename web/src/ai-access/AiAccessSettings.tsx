import { CheckIcon } from '../shell/kit/icons';
import { checkLineText, restingLineText } from './ai-access-texts';
import { useAiAccessStatus } from './use-ai-access-status';
import './ai-access.css';

/** The three checks of AI access and when the AI app was last heard from. */
export function AiAccessSettings() {
  const { enabled, checks, resting } = useAiAccessStatus();
  const showHint = enabled && (checks.some((check) => check.state === 'doesnt-hold') || resting.kind !== 'received');
  return (
    <div className="ai-access-status" aria-live="polite" data-slot="ai-access-status">
      <p className="ai-access-headline">
        {enabled ? 'AI access is on.' : "AI access is off. Kestrow won't answer your AI app until you turn it on."}
      </p>
      <ul role="list" className="ai-access-checks">
        {checks.map((check, index) => (
          <li key={index} className="ai-access-check">
            <span className="ai-access-mark" aria-hidden="true">
              {check.state === 'holds' && <CheckIcon />}
            </span>
            <span>{checkLineText(index, check)}</span>
          </li>
        ))}
      </ul>
      <p>{restingLineText(resting)}</p>
      {showHint && <p>You can turn AI access off if you&apos;d rather not see this.</p>}
    </div>
  );
}
