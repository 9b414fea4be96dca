import { Switch } from '../../shell/kit/Switch';

export interface LabeledSwitchProps {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}

export function LabeledSwitch({ label, checked, onChange, disabled }: LabeledSwitchProps) {
  return (
    <div className="composer-switch">
      <Switch label={label} checked={checked} onChange={onChange} disabled={disabled} size="sm" />
    </div>
  );
}
