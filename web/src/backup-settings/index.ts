export { BackupsSection } from './BackupsSection';
export { RestoreDialog } from './RestoreDialog';
export { lastBackupLabel } from './last-backup';
export { DeleteAllDataDialog, type DeleteAllChoice } from './DeleteAllDataDialog';
