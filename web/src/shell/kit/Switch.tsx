import * as RadixSwitch from '@radix-ui/react-switch';
import { useId } from 'react';

export interface SwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: string;
  disabled?: boolean;
  id?: string;
  size?: 'default' | 'sm';
  testId?: string;
}

export function Switch({ checked, onChange, label, disabled, id, size = 'default', testId }: SwitchProps) {
  const generated = useId();
  const switchId = id ?? generated;
  return (
    <span className="kit-switch-row" data-slot="switch-row">
      <RadixSwitch.Root
        id={switchId}
        checked={checked}
        disabled={disabled}
        onCheckedChange={() => onChange(!checked)}
        data-slot="switch"
        data-size={size}
        data-testid={testId}
        className="kit-switch"
      >
        <span className="kit-switch-track" aria-hidden="true">
          <RadixSwitch.Thumb data-slot="switch-thumb" className="kit-switch-thumb" />
        </span>
      </RadixSwitch.Root>
      <label htmlFor={switchId} className="kit-switch-label">
        {label}
      </label>
    </span>
  );
}
