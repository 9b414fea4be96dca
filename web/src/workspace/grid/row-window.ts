/**
 * Which rows of a long list are drawn: those in the scrolling viewport plus an overscan, and a few
 * pinned ones (the focused row and its neighbours, a dragged row) wherever they are. The rows left
 * out are replaced by gaps of their measured or estimated height, so the list keeps its full size
 * and its rows stay in normal flow (the grids lay rows out over shared column tracks).
 */
import {
  defaultRangeExtractor,
  elementScroll,
  observeElementOffset,
  observeElementRect,
  useVirtualizer,
  type Range,
  type Virtualizer,
} from '@tanstack/react-virtual';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { afterPaint } from './after-paint';

/** A task row: 2.25rem and its bottom border. */
export const ROW_ESTIMATE_PX = 37;
const OVERSCAN = 10;
const OVERSCAN_STEP = 2;

export interface WindowedRow {
  index: number;
  /** Space left for the rows before this one that are not drawn. */
  gapBefore: number;
}

export interface RowWindow {
  rows: WindowedRow[];
  gapAfter: number;
  /** Bound to each drawn row's element, which carries `data-row-index`. */
  measure: (element: Element | null) => void;
  /** Brings the row into the viewport; it is drawn once it is pinned or scrolled to. */
  scrollToRow: (index: number) => void;
}

function isRootScroller(element: Element): boolean {
  return element === document.scrollingElement || element === document.documentElement || element === document.body;
}

/**
 * The element that scrolls the list vertically. Grid containers scroll only sideways (their
 * height follows their rows), so they are passed over; without a scrolling ancestor the page does.
 */
export function scrollParentOf(element: Element | null): Element {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    if (isRootScroller(node)) break;
    if (node.hasAttribute('data-grid-container')) continue;
    const { overflowY } = getComputedStyle(node);
    if (overflowY === 'auto' || overflowY === 'scroll') return node;
  }
  return document.scrollingElement ?? document.documentElement;
}

/** Where the list starts inside its scroller's content. */
function listOffset(list: Element, scroller: Element): number {
  const top = list.getBoundingClientRect().top;
  if (isRootScroller(scroller)) return top + window.scrollY;
  return top - scroller.getBoundingClientRect().top + scroller.scrollTop;
}

type RowVirtualizer = Virtualizer<Element, Element>;

function observeRect(instance: RowVirtualizer, report: (rect: { width: number; height: number }) => void) {
  const element = instance.scrollElement;
  if (!element) return;
  if (isRootScroller(element)) {
    const viewport = () => report({ width: window.innerWidth, height: window.innerHeight });
    viewport();
    window.addEventListener('resize', viewport);
    return () => window.removeEventListener('resize', viewport);
  }
  // A scroller not laid out yet counts as the window's height, so the first frame is not empty.
  return observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { width: rect.width, height: window.innerHeight }));
}

function observeOffset(instance: RowVirtualizer, report: (offset: number, isScrolling: boolean) => void) {
  const element = instance.scrollElement;
  if (!element) return;
  if (!isRootScroller(element)) return observeElementOffset(instance, report);
  const scrolled = () => report(window.scrollY, false);
  scrolled();
  window.addEventListener('scroll', scrolled, { passive: true });
  return () => window.removeEventListener('scroll', scrolled);
}

function scrollTo(offset: number, options: { adjustments?: number; behavior?: ScrollBehavior }, instance: RowVirtualizer) {
  const element = instance.scrollElement;
  if (element && isRootScroller(element)) {
    const top = offset + (options.adjustments ?? 0);
    if (Math.abs(window.scrollY - top) < 1) return;
    window.scrollTo({ top, ...(options.behavior ? { behavior: options.behavior } : {}) });
    return;
  }
  elementScroll(offset, options, instance);
}

export function useRowWindow(listRef: RefObject<Element | null>, count: number, pinned: readonly number[]): RowWindow {
  const [scroller, setScroller] = useState<Element | null>(null);
  const [margin, setMargin] = useState(0);
  // The first frame draws only the rows in view, so a list shows sooner; the overscan follows it.
  // It grows a few rows a frame, so no long task holds the frames that follow the first.
  const [overscan, setOverscan] = useState(0);
  useEffect(() => {
    if (overscan < OVERSCAN) afterPaint(() => setOverscan((current) => Math.min(OVERSCAN, current + OVERSCAN_STEP)));
  }, [overscan]);
  const pinnedRef = useRef(pinned);
  pinnedRef.current = pinned;
  const pinnedKey = pinned.join(',');

  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = new Set(defaultRangeExtractor(range));
      for (const index of pinnedRef.current) if (index >= 0 && index < range.count) indexes.add(index);
      return [...indexes].sort((a, b) => a - b);
    },
    // A new extractor is how the virtualizer learns that the pinned rows changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [pinnedKey],
  );

  const virtualizer = useVirtualizer<Element, Element>({
    count,
    getScrollElement: () => scroller,
    estimateSize: () => ROW_ESTIMATE_PX,
    overscan,
    scrollMargin: margin,
    rangeExtractor,
    indexAttribute: 'data-row-index',
    observeElementRect: observeRect,
    observeElementOffset: observeOffset,
    scrollToFn: scrollTo,
  });

  useLayoutEffect(() => setScroller(scrollParentOf(listRef.current)), [listRef]);
  // Content above the list may change at any render, and moves the list inside its scroller; an
  // unchanged place keeps the state, so this settles after one pass.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list || !scroller) return;
    const offset = listOffset(list, scroller);
    setMargin((current) => (Math.abs(offset - current) > 1 ? offset : current));
  });
  useLayoutEffect(() => {
    if (!scroller) return;
    const target: EventTarget = isRootScroller(scroller) ? window : scroller;
    const remeasure = () => {
      const list = listRef.current;
      if (!list) return;
      const offset = listOffset(list, scroller);
      setMargin((current) => (Math.abs(offset - current) > 1 ? offset : current));
    };
    target.addEventListener('scroll', remeasure, { passive: true });
    return () => target.removeEventListener('scroll', remeasure);
  }, [scroller, listRef]);

  const items = virtualizer.getVirtualItems();
  const total = virtualizer.getTotalSize();
  const rows = useMemo(() => {
    let end = margin;
    return items.map((item) => {
      const row = { index: item.index, gapBefore: Math.max(0, item.start - end) };
      end = item.end;
      return row;
    });
  }, [items, margin]);
  const last = items.at(-1);
  const gapAfter = last ? Math.max(0, total + margin - last.end) : 0;

  const scrollToRow = useCallback((index: number) => virtualizer.scrollToIndex(index, { align: 'auto' }), [virtualizer]);
  const measure = useBatchedMeasure(virtualizer);
  return { rows, gapAfter, measure, scrollToRow };
}

/**
 * Rows bound while a commit runs are measured together once it is done. Measured one by one, each
 * row's height read came after the previous row's tab stops were written, so the browser laid the
 * page out again for every row drawn.
 */
function useBatchedMeasure(virtualizer: RowVirtualizer): (element: Element | null) => void {
  const [batch] = useState(() => ({ elements: new Set<Element>(), queued: false }));
  return useCallback(
    (element: Element | null) => {
      if (!element) {
        virtualizer.measureElement(null);
        return;
      }
      batch.elements.add(element);
      if (batch.queued) return;
      batch.queued = true;
      queueMicrotask(() => {
        batch.queued = false;
        const elements = [...batch.elements];
        batch.elements.clear();
        for (const bound of elements) if (bound.isConnected) virtualizer.measureElement(bound);
      });
    },
    [virtualizer, batch],
  );
}
