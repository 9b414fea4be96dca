import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { useStoredFlag } from '../detail/stored-flag';

export interface RightColumnState {
  open: boolean;
  toggle: () => void;
  setOpen: (open: boolean) => void;
}

const RightColumnContext = createContext<RightColumnState | null>(null);

export function RightColumnProvider({
  storageKey,
  defaultOpen,
  children,
}: {
  storageKey: string;
  defaultOpen: boolean;
  children: ReactNode;
}) {
  const [open, setOpen] = useStoredFlag(storageKey, defaultOpen);
  const value = useMemo(() => ({ open, setOpen, toggle: () => setOpen(!open) }), [open, setOpen]);
  return <RightColumnContext.Provider value={value}>{children}</RightColumnContext.Provider>;
}

export function useRightColumn(): RightColumnState {
  const state = useContext(RightColumnContext);
  if (!state) throw new Error('useRightColumn must be used inside a <RightColumnProvider>');
  return state;
}
