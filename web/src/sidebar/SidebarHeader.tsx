import { useRef, type ReactNode } from 'react';
import { SearchIcon } from '../shell/kit/icons';
import { useShownView } from '../shell/navigation/navigation-store';
import { useSearchToggle } from '../shell/search/use-search-toggle';
import { CollapseIcon, ExpandIcon } from './sidebar-icons';
import { SidebarSearch } from './SidebarSearch';

interface HeaderButton {
  label: string;
  icon: ReactNode;
  onClick(): void;
  expanded?: boolean;
}

function IconButton({ label, icon, onClick, expanded }: HeaderButton) {
  return (
    <button type="button" className="sidebar-icon-button" aria-label={label} aria-expanded={expanded} onClick={onClick}>
      {icon}
    </button>
  );
}

function HideIcon() {
  return <span aria-hidden="true">✕</span>;
}

export interface SidebarHeaderProps {
  onHide(): void;
  onCollapse(): void;
}

/** The product name, hide and collapse, and the search that opens under the header. */
export function SidebarHeader({ onHide, onCollapse }: SidebarHeaderProps) {
  const ref = useRef<HTMLDivElement>(null);
  const { searchOpen, toggleSearch, closeSearch } = useSearchToggle(ref, useShownView());
  return (
    <div ref={ref} className="sidebar-header" data-slot="sidebar-header">
      <div className="sidebar-header-row">
        <span className="sidebar-product">Kestrow</span>
        <IconButton label="Search" icon={<SearchIcon />} onClick={toggleSearch} expanded={searchOpen} />
        <IconButton label="Collapse sidebar" icon={<CollapseIcon />} onClick={onCollapse} />
        <IconButton label="Hide sidebar" icon={<HideIcon />} onClick={onHide} />
      </div>
      {searchOpen && (
        <div className="sidebar-search-popover" data-slot="sidebar-search-popover">
          <SidebarSearch onLeave={closeSearch} />
        </div>
      )}
    </div>
  );
}

export interface RailHeaderProps {
  onHide(): void;
  onExpand(): void;
}

/** The rail's header: hide, expand, and the search beside the rail. */
export function RailHeader({ onHide, onExpand }: RailHeaderProps) {
  const ref = useRef<HTMLDivElement>(null);
  const { searchOpen, toggleSearch, closeSearch } = useSearchToggle(ref, useShownView());
  return (
    <div ref={ref} className="sidebar-rail-header" data-slot="rail-header">
      <IconButton label="Hide sidebar" icon={<HideIcon />} onClick={onHide} />
      <IconButton label="Expand sidebar" icon={<ExpandIcon />} onClick={onExpand} />
      <IconButton label="Search" icon={<SearchIcon />} onClick={toggleSearch} expanded={searchOpen} />
      {searchOpen && (
        <div className="sidebar-search-popover sidebar-search-beside" data-slot="sidebar-search-popover">
          <SidebarSearch onLeave={closeSearch} />
        </div>
      )}
    </div>
  );
}
