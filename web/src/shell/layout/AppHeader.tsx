import * as Popover from '../kit/Popover';
import { Button } from '../kit/Button';
import { MenuIcon, PinIcon, SearchIcon } from '../kit/icons';
import { useShownView } from '../navigation/navigation-store';
import { updatePreference } from '../preferences';
import { useClosedOnChange } from '../search/use-search-toggle';
import { useSidebarControl } from './sidebar-provider';
import type { LayoutSlots } from './slots';

/** Stands in for the sidebar while it is hidden. */
export function AppHeader({ slots }: { slots: Pick<LayoutSlots, 'sidebarSearch' | 'paletteButton'> }) {
  const sidebar = useSidebarControl();
  // Like the sidebar's search, this one closes when the view changes, a chosen result included.
  const [searchOpen, setSearchOpen] = useClosedOnChange(useShownView());
  return (
    <header className="app-header" data-slot="app-header">
      <div className="app-header-start">
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="Pin sidebar to rail"
          onClick={() => void updatePreference('sidebar_mode', 'rail')}
        >
          <PinIcon />
        </Button>
        <Button variant="ghost" size="icon-sm" aria-label="Open navigation menu" onClick={sidebar.toggleSidebar}>
          <MenuIcon />
        </Button>
        <Popover.Root open={searchOpen} onOpenChange={setSearchOpen}>
          <Popover.Trigger asChild>
            <Button variant="ghost" size="icon-sm" aria-label="Search">
              <SearchIcon />
            </Button>
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content
              className="app-header-search"
              data-slot="app-header-search"
              align="start"
              sideOffset={4}
              onPointerDownOutside={() => setSearchOpen(false)}
            >
              <slots.sidebarSearch />
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>
      </div>
      <span className="app-header-name">Kestrow</span>
      <div className="app-header-end">
        <slots.paletteButton />
      </div>
    </header>
  );
}
