import { Button } from '../shell/kit/Button';

export function CommandPaletteButton({ onClick }: { onClick: () => void }) {
  return (
    <Button variant="ghost" size="sm" aria-label="Open command palette (Ctrl+K)" onClick={onClick}>
      <span className="palette-button-keys" aria-hidden="true">
        <kbd>Ctrl</kbd>
        <kbd>K</kbd>
      </span>
    </Button>
  );
}
