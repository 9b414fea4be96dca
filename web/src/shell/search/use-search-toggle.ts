import { useCallback, useEffect, useState, type RefObject } from 'react';

/** Open state of a search popover; a press outside the element closes it. */
export function useSearchToggle(ref: RefObject<HTMLElement | null>): { searchOpen: boolean; toggleSearch: () => void } {
  const [searchOpen, setSearchOpen] = useState(false);
  const toggleSearch = useCallback(() => setSearchOpen((open) => !open), []);
  useEffect(() => {
    if (!searchOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      const element = ref.current;
      if (element && event.target instanceof Node && element.contains(event.target)) return;
      setSearchOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [searchOpen, ref]);
  return { searchOpen, toggleSearch };
}
