import { matchesMedia, useMediaQuery } from '../media';

export type LayoutMode = 'compact' | 'full';

export const COMPACT_QUERY = '(max-width: 449px)';
export const TOUCH_ONLY_QUERY = '(any-pointer: coarse) and (not (any-pointer: fine))';
export const COARSE_POINTER_QUERY = '(pointer: coarse)';

export function useLayoutMode(): LayoutMode {
  return useMediaQuery(COMPACT_QUERY) ? 'compact' : 'full';
}

export function currentLayoutMode(): LayoutMode {
  return matchesMedia(COMPACT_QUERY) ? 'compact' : 'full';
}

export function useIsTouchOnly(): boolean {
  return useMediaQuery(TOUCH_ONLY_QUERY);
}

export function useIsCoarsePointer(): boolean {
  return useMediaQuery(COARSE_POINTER_QUERY);
}
