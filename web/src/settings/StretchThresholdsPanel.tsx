import { useStore } from 'zustand';
import { preferencesStore } from '../services/preferences-store';
import { NumberStepper } from './NumberStepper';
import { SettingRow } from './SettingsSection';

const STRETCH_DESCRIPTION =
  'Tasks beyond this are below the fold in Daily List - use the "See more" option to see them.';

export function hoursText(minutes: number): string {
  return `${(minutes / 60).toFixed(1)}h`;
}

export function StretchThresholdsPanel({ inline = false }: { inline?: boolean }) {
  const preferences = useStore(preferencesStore, (s) => s.preferences);
  const updatePreference = useStore(preferencesStore, (s) => s.updatePreference);
  if (!preferences) return null;
  return (
    <div className="stretch-thresholds" data-inline={inline}>
      <SettingRow
        label="Stretch task threshold — count"
        description={STRETCH_DESCRIPTION}
        control={
          <NumberStepper
            label="Stretch count threshold"
            value={preferences.stretch_count_threshold}
            min={1}
            max={20}
            onChange={(value) => void updatePreference('stretch_count_threshold', value).catch((error: unknown) => console.error('saving stretch_count_threshold failed:', error))}
          />
        }
      />
      <SettingRow
        label="Stretch task threshold — hours"
        description={STRETCH_DESCRIPTION}
        control={
          <NumberStepper
            label="Stretch time threshold"
            value={preferences.stretch_time_threshold}
            min={60}
            max={720}
            step={30}
            format={hoursText}
            onChange={(value) => void updatePreference('stretch_time_threshold', value).catch((error: unknown) => console.error('saving stretch_time_threshold failed:', error))}
          />
        }
      />
    </div>
  );
}
