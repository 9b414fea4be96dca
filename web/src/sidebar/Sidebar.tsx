import { useEffect, useRef, useState } from 'react';
import { Sheet, SheetContent, SheetDescription, SheetTitle } from '../shell/kit/Sheet';
import { useIsTouchOnly, useLayoutMode } from '../shell/layout/layout-mode';
import { useSidebarControl } from '../shell/layout/sidebar-provider';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { updatePreference, useSidebarMode, useSidebarWidth } from '../shell/preferences';
import { openSidebarItem } from './open-item';
import { RailButton } from './RailButton';
import { ResizeHandle } from './ResizeHandle';
import { DailyIcon, FiltersIcon, InboxIcon, ProjectsIcon, RoutinesIcon } from './sidebar-icons';
import { writeSidebarCookie } from './sidebar-storage';
import { SidebarContent } from './SidebarContent';
import { SidebarFooterActions } from './SidebarFooterActions';
import { RailHeader, SidebarHeader } from './SidebarHeader';
import { useSidebarLists } from './use-sidebar-lists';
import './sidebar.css';

const storeMode = (mode: 'hidden' | 'rail' | 'expanded') => void updatePreference('sidebar_mode', mode);

function RailItems() {
  const currentView = useNavigationStore((s) => s.currentView);
  const items = [
    { name: 'Daily', view: 'daily', icon: <DailyIcon /> },
    { name: 'Inbox', view: 'inbox', icon: <InboxIcon /> },
    { name: 'Projects', view: 'section-projects', icon: <ProjectsIcon /> },
    { name: 'Routines', view: 'section-routines', icon: <RoutinesIcon /> },
    { name: 'Filters', view: 'tag-management', icon: <FiltersIcon /> },
  ] as const;
  return (
    <div className="sidebar-rail-items">
      {items.map((item) => (
        <RailButton
          key={item.name}
          name={item.name}
          icon={item.icon}
          active={currentView === item.view}
          onClick={() => openSidebarItem(item.view, null)}
        />
      ))}
    </div>
  );
}

/** Each open or close is written to the cookie; nothing reads it back. */
function useSidebarCookie(open: boolean): void {
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    writeSidebarCookie(open);
  }, [open]);
}

export function Sidebar() {
  const mode = useLayoutMode();
  const compact = mode === 'compact';
  const sidebarMode = useSidebarMode(compact);
  const storedWidth = useSidebarWidth();
  const touchOnly = useIsTouchOnly();
  const control = useSidebarControl();
  const { lists, loaded, reload } = useSidebarLists();
  const [liveWidth, setLiveWidth] = useState<number | null>(null);
  const currentView = useNavigationStore((s) => s.currentView);
  const { setOpenMobile } = control;

  useSidebarCookie(control.open);
  useEffect(() => {
    if (compact) setOpenMobile(false);
  }, [compact, currentView, setOpenMobile]);

  if (!compact) {
    if (sidebarMode === 'hidden') return null;
    if (sidebarMode === 'rail') {
      return (
        <nav aria-label="Sidebar navigation" className="sidebar sidebar-rail" data-slot="sidebar" data-mode="rail">
          <RailHeader onHide={() => storeMode('hidden')} onExpand={() => storeMode('expanded')} />
          <RailItems />
          <SidebarFooterActions iconsOnly />
        </nav>
      );
    }
    const width = liveWidth ?? storedWidth;
    return (
      <nav
        aria-label="Sidebar navigation"
        className="sidebar sidebar-expanded"
        data-slot="sidebar"
        data-mode="expanded"
        style={{ width: liveWidth !== null ? `${liveWidth}px` : control.expandedWidth }}
      >
        <SidebarHeader onHide={() => storeMode('hidden')} onCollapse={() => storeMode('rail')} />
        <div className="sidebar-scroll">
          <SidebarContent lists={lists} loaded={loaded} reload={reload} />
        </div>
        <SidebarFooterActions iconsOnly={false} />
        {!touchOnly && <ResizeHandle width={width} onLiveWidth={setLiveWidth} />}
      </nav>
    );
  }

  const railShape = sidebarMode === 'rail';
  return (
    <>
      {railShape && (
        <nav aria-label="Sidebar rail" className="sidebar sidebar-rail sidebar-fixed-rail" data-slot="sidebar" data-mode="rail">
          <RailHeader onHide={() => storeMode('hidden')} onExpand={() => setOpenMobile(true)} />
          <RailItems />
          <SidebarFooterActions iconsOnly />
        </nav>
      )}
      <Sheet open={control.openMobile} onOpenChange={setOpenMobile}>
        <SheetContent side="left" showCloseButton={false} className="sidebar-sheet" data-slot="sidebar-sheet">
          <SheetTitle className="visually-hidden">Sidebar</SheetTitle>
          <SheetDescription className="visually-hidden">Displays the mobile sidebar.</SheetDescription>
          <SidebarHeader
            onHide={() => {
              if (railShape) storeMode('hidden');
              setOpenMobile(false);
            }}
            onCollapse={() => {
              storeMode('rail');
              setOpenMobile(false);
            }}
          />
          <div className="sidebar-scroll">
            <SidebarContent lists={lists} loaded={loaded} reload={reload} large />
          </div>
          <SidebarFooterActions iconsOnly={false} />
        </SheetContent>
      </Sheet>
    </>
  );
}
