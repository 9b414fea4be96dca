import { useStore } from 'zustand';
import type { CSSProperties } from 'react';
import { preferencesStore } from '../../services/preferences-store';
import type { EnergyLevel } from '../../domain/task-record';
import { DropdownDivider, DropdownItem } from '../../shell/kit/PopoverCard';
import { PickerMenu } from './PickerMenu';

export const ENERGY_LEVELS: readonly { value: EnergyLevel; label: string }[] = [
  { value: 'low', label: 'Low' },
  { value: 'medium', label: 'Medium' },
  { value: 'high', label: 'High' },
];

export const energyColor = (level: EnergyLevel) => `var(--energy-${level})`;

export function useCurrentEnergy(): EnergyLevel | null {
  return useStore(preferencesStore, (s) => (s.preferences?.current_energy as EnergyLevel | null | undefined) ?? null);
}

function write(change: () => Promise<void>): void {
  change().catch((error: unknown) => console.error('[energy] preference could not be saved:', error));
}

/** Skip, the three levels and Off; each entry writes one preference and closes the menu. */
export function EnergyMenu({ onDone }: { onDone: () => void }) {
  const current = useCurrentEnergy();
  const update = useStore(preferencesStore, (s) => s.updatePreference);
  const choose = (change: () => Promise<void>) => {
    write(change);
    onDone();
  };
  return (
    <PickerMenu ariaLabel="Energy" heading="Energy">
      <DropdownItem role="menuitemradio" aria-checked={current === null} selected={current === null} onClick={() => choose(() => update('current_energy', null))}>
        Skip
      </DropdownItem>
      {ENERGY_LEVELS.map((level) => (
        <DropdownItem
          key={level.value}
          role="menuitemradio"
          aria-checked={current === level.value}
          selected={current === level.value}
          className="picker-energy-entry"
          style={{ '--picker-energy-color': energyColor(level.value) } as CSSProperties}
          onClick={() => choose(() => update('current_energy', level.value))}
        >
          {level.label}
        </DropdownItem>
      ))}
      <DropdownDivider />
      <DropdownItem onClick={() => choose(() => update('show_energy', 0))}>Off</DropdownItem>
    </PickerMenu>
  );
}
