/** Hands the unsaved-changes dialog to the start-up, for the window-close question. */
import { provideBootNeighbours } from '../../boot/neighbours';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';

provideBootNeighbours({ UnsavedChangesDialog });
