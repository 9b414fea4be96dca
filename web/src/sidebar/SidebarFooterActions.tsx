import { openCommandPalette } from '../palette/palette-store';
import { useShortcutHelpStore } from '../shell/layout/shortcut-help-store';
import { navigateTo } from '../shell/navigation/navigation-store';
import { HelpIcon, PaletteIcon, SettingsIcon } from './sidebar-icons';

export function SidebarFooterActions({ iconsOnly }: { iconsOnly: boolean }) {
  const actions = [
    { label: 'Settings', icon: <SettingsIcon />, run: () => navigateTo('settings') },
    { label: 'Command palette', icon: <PaletteIcon />, run: openCommandPalette },
    { label: 'Help', icon: <HelpIcon />, run: () => useShortcutHelpStore.getState().setOpen(true) },
  ];
  return (
    <div className="sidebar-footer" data-slot="sidebar-footer" data-icons-only={iconsOnly}>
      {actions.map((action) => (
        <button
          key={action.label}
          type="button"
          className={iconsOnly ? 'sidebar-icon-button' : 'sidebar-footer-button'}
          aria-label={action.label}
          title={iconsOnly ? action.label : undefined}
          onClick={action.run}
        >
          {action.icon}
          {!iconsOnly && <span>{action.label}</span>}
        </button>
      ))}
    </div>
  );
}
