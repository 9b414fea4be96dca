import { create } from 'zustand';
import { recordAction } from '../services/action-trail';

interface CommandPaletteState {
  open: boolean;
  setOpen(open: boolean): void;
}

export const useCommandPaletteStore = create<CommandPaletteState>((set, get) => ({
  open: false,
  setOpen(open) {
    if (open && !get().open) recordAction('opened_command_palette');
    set({ open });
  },
}));

export function openCommandPalette(): void {
  useCommandPaletteStore.getState().setOpen(true);
}
