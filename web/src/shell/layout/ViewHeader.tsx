import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { adaptColorForDark } from '../appearance/adapt-color';
import { useIsDarkAppearance } from '../appearance/appearance';
import { BackForwardControls } from '../navigation/BackForwardControls';

export interface ViewHeaderProps {
  title?: string;
  /** A custom element in place of the level-one heading. */
  titleElement?: ReactNode;
  icon?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
  domainColor?: string | null;
}

const GAP_PX = 8;
const TITLE_WRAP_HEIGHT_PX = 40;

export function ViewHeader({ title, titleElement, icon, actions, children, domainColor }: ViewHeaderProps) {
  const dark = useIsDarkAppearance();
  const rowRef = useRef<HTMLDivElement>(null);
  const leadingRef = useRef<HTMLSpanElement>(null);
  const titleRef = useRef<HTMLDivElement>(null);
  const trailingRef = useRef<HTMLDivElement>(null);
  const [wrapped, setWrapped] = useState(false);
  const wrapWidth = useRef(0);
  const hasActions = actions !== undefined && actions !== null;

  useLayoutEffect(() => {
    const row = rowRef.current;
    if (!row || !hasActions || typeof ResizeObserver === 'undefined') return;
    const measure = () => {
      const rowWidth = row.getBoundingClientRect().width;
      if (wrapped) {
        // Only move back once there is clearly room again, so the row does not flicker.
        if (rowWidth > wrapWidth.current + GAP_PX) setWrapped(false);
        return;
      }
      const titleBox = titleRef.current?.getBoundingClientRect();
      const leading = leadingRef.current?.getBoundingClientRect().width ?? 0;
      const trailing = trailingRef.current?.getBoundingClientRect().width ?? 0;
      const titleWidth = titleRef.current?.scrollWidth ?? titleBox?.width ?? 0;
      const tooTall = (titleBox?.height ?? 0) > TITLE_WRAP_HEIGHT_PX;
      const tooWide = leading + GAP_PX + titleWidth + GAP_PX + trailing > rowWidth;
      if (tooTall || tooWide) {
        wrapWidth.current = rowWidth;
        setWrapped(true);
      }
    };
    const observer = new ResizeObserver(measure);
    observer.observe(row);
    measure();
    return () => observer.disconnect();
  }, [wrapped, hasActions]);

  const barColor = domainColor ? adaptColorForDark(domainColor, dark) : null;

  return (
    <header className="view-header" data-slot="view-header">
      <BackForwardControls />
      <div
        ref={rowRef}
        className="view-header-row"
        data-slot="view-header-row"
        data-domain={barColor ? 'true' : undefined}
        style={barColor ? { borderLeft: `3px solid ${barColor}` } : undefined}
      >
        {icon !== undefined && (
          <span ref={leadingRef} className="view-header-icon">
            {icon}
          </span>
        )}
        <div ref={titleRef} className="view-header-title">
          {titleElement ?? <h1>{title}</h1>}
        </div>
        {hasActions && !wrapped && (
          <div ref={trailingRef} className="view-header-actions" data-slot="view-header-actions">
            {actions}
          </div>
        )}
      </div>
      {hasActions && wrapped && (
        <div className="view-header-actions view-header-actions-row" data-slot="view-header-actions">
          {actions}
        </div>
      )}
      {children !== undefined && (
        <div className="view-header-children" data-indented={barColor ? 'true' : undefined}>
          {children}
        </div>
      )}
    </header>
  );
}

export function ViewBody({ children }: { children?: ReactNode }) {
  return (
    <div className="view-body" data-slot="view-body">
      {children}
    </div>
  );
}
