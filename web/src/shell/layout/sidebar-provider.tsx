import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { useLayoutMode } from './layout-mode';

/**
 * What the layout and its header need from the sidebar: the open state the layout controls,
 * and the narrow-window sheet. The sidebar builds on this.
 */
export interface SidebarControl {
  open: boolean;
  state: 'expanded' | 'collapsed';
  setOpen(open: boolean): void;
  isMobile: boolean;
  openMobile: boolean;
  setOpenMobile(open: boolean): void;
  toggleSidebar(): void;
  /** Expanded width as a CSS length. */
  expandedWidth: string;
}

const SidebarControlContext = createContext<SidebarControl | null>(null);

export function useSidebarControl(): SidebarControl {
  const control = useContext(SidebarControlContext);
  if (!control) throw new Error('useSidebarControl outside SidebarProvider');
  return control;
}

export interface SidebarProviderProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  expandedWidth?: string;
  children: ReactNode;
}

export function SidebarProvider({ open, onOpenChange, expandedWidth = '16rem', children }: SidebarProviderProps) {
  const isMobile = useLayoutMode() === 'compact';
  const [openMobile, setOpenMobile] = useState(false);
  const toggleSidebar = useCallback(() => {
    if (isMobile) setOpenMobile((value) => !value);
    else onOpenChange(!open);
  }, [isMobile, onOpenChange, open]);
  const value = useMemo<SidebarControl>(
    () => ({
      open,
      state: open ? 'expanded' : 'collapsed',
      setOpen: onOpenChange,
      isMobile,
      openMobile,
      setOpenMobile,
      toggleSidebar,
      expandedWidth,
    }),
    [open, onOpenChange, isMobile, openMobile, toggleSidebar, expandedWidth],
  );
  return (
    <SidebarControlContext.Provider value={value}>
      <div className="sidebar-provider" style={{ ['--sidebar-width' as string]: expandedWidth }}>
        {children}
      </div>
    </SidebarControlContext.Provider>
  );
}
