import { useAppCommands } from './app-commands';
import { CommandPalette } from './CommandPalette';
import { CommandPaletteButton } from './CommandPaletteButton';
import { openCommandPalette, useCommandPaletteStore } from './palette-store';

/** Mounted once by the layout: the commands, the layout's keys and the palette they open. */
export function PaletteHost() {
  useAppCommands();
  const open = useCommandPaletteStore((s) => s.open);
  const setOpen = useCommandPaletteStore((s) => s.setOpen);
  return <CommandPalette open={open} onOpenChange={setOpen} />;
}

export function HeaderPaletteButton() {
  return <CommandPaletteButton onClick={openCommandPalette} />;
}
