import type { ComponentType } from 'react';

export type DeleteAllChoice = 'keep' | 'purge';

export interface DeleteAllDataDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onConfirm(choice: DeleteAllChoice, token: string): Promise<void>;
}

/**
 * What the Data section shows of the backups area: its section and the delete-all dialog. Until
 * that area hands them in, the section leaves their places out.
 */
export interface SettingsDataParts {
  BackupsSection: ComponentType | null;
  DeleteAllDataDialog: ComponentType<DeleteAllDataDialogProps> | null;
}

let parts: SettingsDataParts = { BackupsSection: null, DeleteAllDataDialog: null };

export function settingsDataParts(): SettingsDataParts {
  return parts;
}

export function provideSettingsDataParts(provided: Partial<SettingsDataParts>): void {
  parts = { ...parts, ...provided };
}
