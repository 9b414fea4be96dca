import type { ComponentType } from 'react';

export type DeleteAllChoice = 'keep' | 'purge';

export interface DeleteAllDataDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onConfirm(choice: DeleteAllChoice, token: string): Promise<void>;
}

/** What the Data section shows of the backups area: its section and the delete-all dialog. */
export interface SettingsDataParts {
  BackupsSection: ComponentType;
  DeleteAllDataDialog: ComponentType<DeleteAllDataDialogProps>;
}
