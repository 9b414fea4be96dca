import { useStore } from 'zustand';
import { useState } from 'react';
import { AiAccessSection } from '../ai-access/AiAccessSection';
import { isBackupSupported } from '../backup/platform';
import { DiagnosticsPanel } from '../diagnostics/DiagnosticsPanel';
import type { PreferenceField, PreferenceSection, PreferenceValue } from '../services/preferences';
import { preferencesStore } from '../services/preferences-store';
import { deleteAllUserData } from '../getting-started/whole-database';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../shell/kit/AlertDialog';
import { Button } from '../shell/kit/Button';
import { SelectMenu, type SelectOption } from '../shell/kit/SelectMenu';
import { Switch } from '../shell/kit/Switch';
import { ViewBody, ViewHeader } from '../shell/layout/ViewHeader';
import type { RoutedScreenProps } from '../shell/navigation/screens';
import type { UpdateCycle } from '../update/update-cycle-parts';
import type { SettingsDataParts } from './data-parts';
import { DomainsList } from './DomainsList';
import { SettingRow, SettingsSection } from './SettingsSection';
import { StretchThresholdsPanel } from './StretchThresholdsPanel';
import { useDomainsManager } from './use-domains-manager';
import { VersionRow } from './VersionRow';
import './settings.css';

const THEMES: SelectOption[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];
const FONT_SIZES: SelectOption[] = [
  { value: 'small', label: 'Small (14px)' },
  { value: 'medium', label: 'Medium (16px)' },
  { value: 'large', label: 'Large (18px)' },
];
const MOTION: SelectOption[] = [
  { value: 'system', label: 'Follow system' },
  { value: 'on', label: 'Always reduce' },
  { value: 'off', label: 'Always allow' },
];
const INCREMENTS: SelectOption[] = [5, 10, 15, 30, 60].map((minutes) => ({ value: String(minutes), label: `${minutes} min` }));
const DATE_TYPES: SelectOption[] = [
  { value: 'due', label: 'Due' },
  { value: 'planned', label: 'Planned' },
];

function usePreferenceWriter() {
  const updatePreference = useStore(preferencesStore, (s) => s.updatePreference);
  // A refused write leaves the stored value, which the store keeps showing.
  return <K extends PreferenceField>(key: K, value: PreferenceValue<K>) =>
    void updatePreference(key, value).catch((error: unknown) => console.error(`saving ${key} failed:`, error));
}

function ResetQuestion({ section, onClose }: { section: PreferenceSection | null; onClose(): void }) {
  const resetSectionDefaults = useStore(preferencesStore, (s) => s.resetSectionDefaults);
  return (
    <AlertDialog open={section !== null} onOpenChange={(open) => !open && onClose()}>
      <AlertDialogContent aria-describedby={undefined}>
        <AlertDialogHeader>
          <AlertDialogTitle>{`Reset ${section ?? ''} settings to defaults?`}</AlertDialogTitle>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>No</AlertDialogCancel>
          <AlertDialogAction
            onClick={() => {
              if (section) void resetSectionDefaults(section).catch((error: unknown) => console.error('reset failed:', error));
            }}
          >
            Yes
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

function DataSection({ parts: { BackupsSection, DeleteAllDataDialog } }: { parts: SettingsDataParts }) {
  const [deleteOpen, setDeleteOpen] = useState(false);
  return (
    <SettingsSection title="Data">
      {isBackupSupported() && (
        <>
          <BackupsSection />
          <hr className="settings-rule" />
        </>
      )}
      <SettingRow
        label="Diagnostics"
        description="Errors captured this session, and an export of the full diagnostic log."
        control={null}
      />
      <DiagnosticsPanel />
      <hr className="settings-rule" />
      <SettingRow
        label="Delete all data"
        description="Erases all your data and starts fresh. You'll choose what happens to your backups."
        control={
          <Button variant="destructive" size="sm" onClick={() => setDeleteOpen(true)}>
            Delete all data
          </Button>
        }
      />
      <DeleteAllDataDialog
        open={deleteOpen}
        onOpenChange={setDeleteOpen}
        onConfirm={(choice, token) => deleteAllUserData({ purgeBackups: choice === 'purge', confirmationToken: token })}
      />
    </SettingsSection>
  );
}

export interface SettingsScreenProps extends RoutedScreenProps {
  dataParts: SettingsDataParts;
  /** Null outside the desktop program, where there is no updater. */
  updateCycle: UpdateCycle | null;
}

export function SettingsScreen({ dataParts, updateCycle }: SettingsScreenProps) {
  const preferences = useStore(preferencesStore, (s) => s.preferences);
  const write = usePreferenceWriter();
  const domains = useDomainsManager();
  const [resetting, setResetting] = useState<PreferenceSection | null>(null);

  return (
    <div className="view-page" role="region" aria-label="Settings" data-slot="settings-screen">
      <ViewHeader title="Settings" />
      <ViewBody>
        {!preferences ? (
          <p className="settings-muted">Loading settings...</p>
        ) : (
          <div className="settings-sections">
            <VersionRow updateCycle={updateCycle} />
            <SettingsSection title="Appearance" onReset={() => setResetting('appearance')}>
              <SettingRow
                label="Theme"
                description="Choose your preferred color scheme"
                control={<SelectMenu ariaLabel="Theme" value={preferences.theme} options={THEMES} onChange={(v) => write('theme', v as PreferenceValue<'theme'>)} />}
              />
              <SettingRow
                label="Font size"
                description="Changes apply instantly"
                control={<SelectMenu ariaLabel="Font size" value={preferences.font_size} options={FONT_SIZES} onChange={(v) => write('font_size', v as PreferenceValue<'font_size'>)} />}
              />
              <SettingRow
                label="Dyslexic-friendly font"
                description="Uses OpenDyslexic typeface"
                control={<Switch label="Dyslexic font" checked={preferences.dyslexic_font === 1} onChange={(on) => write('dyslexic_font', on ? 1 : 0)} />}
              />
              <SettingRow
                label="Reduce motion"
                description="Minimizes animations throughout the app"
                control={<SelectMenu ariaLabel="Reduce motion" value={preferences.reduce_motion} options={MOTION} onChange={(v) => write('reduce_motion', v as PreferenceValue<'reduce_motion'>)} />}
              />
            </SettingsSection>
            <SettingsSection title="Energy & Capacity" onReset={() => setResetting('energy')}>
              <SettingRow
                label="Show energy levels"
                description="Display energy picker and task energy indicators"
                control={<Switch label="Show energy levels" checked={preferences.show_energy === 1} onChange={(on) => write('show_energy', on ? 1 : 0)} />}
              />
              <StretchThresholdsPanel />
              <SettingRow
                label="Duration increment"
                description="Step size when adjusting a task's Duration using space or click to increment."
                control={
                  <SelectMenu
                    ariaLabel="Duration increment"
                    value={String(preferences.time_increment_minutes)}
                    options={INCREMENTS}
                    onChange={(v) => write('time_increment_minutes', Number(v))}
                  />
                }
              />
            </SettingsSection>
            <SettingsSection title="Task Defaults" onReset={() => setResetting('task_defaults')}>
              <SettingRow
                label="Inherit tags from parent"
                description="New subtasks inherit parent task tags"
                control={<Switch label="Tag inheritance" checked={preferences.default_tag_inheritance === 1} onChange={(on) => write('default_tag_inheritance', on ? 1 : 0)} />}
              />
              <SettingRow
                label="Default date type"
                control={<SelectMenu ariaLabel="Default date type" value={preferences.default_date_type} options={DATE_TYPES} onChange={(v) => write('default_date_type', v as PreferenceValue<'default_date_type'>)} />}
              />
            </SettingsSection>
            <SettingsSection
              title="Domains"
              headerAction={
                <Button variant="ghost" size="sm" onClick={() => void domains.handleAdd()}>
                  + Add
                </Button>
              }
            >
              <DomainsList manager={domains} />
            </SettingsSection>
            <DataSection parts={dataParts} />
            <SettingsSection title="AI access">
              <AiAccessSection />
            </SettingsSection>
          </div>
        )}
      </ViewBody>
      <ResetQuestion section={resetting} onClose={() => setResetting(null)} />
    </div>
  );
}
