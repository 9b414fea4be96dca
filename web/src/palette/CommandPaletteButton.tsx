import { Button } from '../shell/kit/Button';
import { SHORTCUTS, shortcutText } from '../shell/shortcuts';

const PALETTE_KEYS = SHORTCUTS['action-palette'].keys;

export function CommandPaletteButton({ onClick }: { onClick: () => void }) {
  return (
    <Button variant="ghost" size="sm" aria-label={`Open command palette (${shortcutText(PALETTE_KEYS)})`} onClick={onClick}>
      <span className="palette-button-keys" aria-hidden="true">
        {PALETTE_KEYS.map((key) => (
          <kbd key={key}>{key}</kbd>
        ))}
      </span>
    </Button>
  );
}
