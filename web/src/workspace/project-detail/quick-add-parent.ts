import { useEffect, type RefObject } from 'react';

export interface QuickAddParent {
  id: string;
  title: string;
}

/**
 * The task whose title has focus becomes the parent of quick-added lines; focus anywhere else
 * but the quick-add input lets it go. Focus leaving the window fires nothing, so it keeps.
 */
export function useQuickAddParentFocus(
  pageRef: RefObject<HTMLElement | null>,
  quickAddInputId: string,
  choose: (id: string, title: string) => void,
  clear: () => void,
): void {
  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      const target = event.target;
      if (!(target instanceof Element)) return;
      const page = pageRef.current;
      if (page?.contains(target)) {
        if (target.closest('[data-tree-chevron]')) return;
        if (target.id === quickAddInputId) return;
        const marked = target.closest<HTMLElement>('[data-routine-item-id]');
        if (marked && page.contains(marked)) {
          choose(marked.dataset['routineItemId'] ?? '', marked.dataset['routineItemTitle'] ?? '');
          return;
        }
      }
      clear();
    };
    document.addEventListener('focusin', onFocusIn);
    return () => document.removeEventListener('focusin', onFocusIn);
  }, [pageRef, quickAddInputId, choose, clear]);
}
