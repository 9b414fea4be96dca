import { useShowEnergy } from '../../shell/preferences';
import { PopoverWithTrigger } from '../popover/PopoverWithTrigger';
import { ENERGY_LEVELS, EnergyMenu, energyColor, useCurrentEnergy } from './EnergyMenu';

/** The Daily header's pill for how much energy the user has now. */
export function CurrentEnergyPicker() {
  const shown = useShowEnergy();
  const current = useCurrentEnergy();
  if (!shown) return null;
  const level = ENERGY_LEVELS.find((entry) => entry.value === current);
  const trigger = (
    <button
      type="button"
      className="picker-energy-pill"
      style={{ borderColor: level ? energyColor(level.value) : 'currentColor' }}
      aria-label={level ? `Energy: ${level.label}` : 'Set energy level'}
    >
      {level ? level.label : 'Energy'}
    </button>
  );
  return (
    <PopoverWithTrigger trigger={trigger} ariaLabel="Energy level" hasPopup="menu">
      {(close) => <EnergyMenu onDone={close} />}
    </PopoverWithTrigger>
  );
}
