import { useCallback, useEffect, useState, type Dispatch, type RefObject, type SetStateAction } from 'react';

/** An open state that falls back to closed whenever `closeKey` (the view shown) changes, however it came about. */
export function useClosedOnChange(closeKey: unknown): [boolean, Dispatch<SetStateAction<boolean>>] {
  const [open, setOpen] = useState(false);
  const [openKey, setOpenKey] = useState(closeKey);
  if (openKey !== closeKey) {
    setOpenKey(closeKey);
    if (open) setOpen(false);
  }
  return [open, setOpen];
}

/** Open state of a search popover; a press outside the element closes it, and so does a change of `closeKey`. */
export function useSearchToggle(
  ref: RefObject<HTMLElement | null>,
  closeKey?: unknown,
): { searchOpen: boolean; toggleSearch: () => void; closeSearch: () => void } {
  const [searchOpen, setSearchOpen] = useClosedOnChange(closeKey);
  const toggleSearch = useCallback(() => setSearchOpen((open) => !open), [setSearchOpen]);
  const closeSearch = useCallback(() => setSearchOpen(false), [setSearchOpen]);
  useEffect(() => {
    if (!searchOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      const element = ref.current;
      if (element && event.target instanceof Node && element.contains(event.target)) return;
      setSearchOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [searchOpen, ref, setSearchOpen]);
  return { searchOpen, toggleSearch, closeSearch };
}
