import { create } from 'zustand';

interface ShortcutHelpState {
  open: boolean;
  setOpen(open: boolean): void;
}

export const useShortcutHelpStore = create<ShortcutHelpState>((set) => ({
  open: false,
  setOpen: (open) => set({ open }),
}));
