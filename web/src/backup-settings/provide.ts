import { provideSettingsDataParts } from '../settings/data-parts';
import { BackupsSection } from './BackupsSection';
import { DeleteAllDataDialog } from './DeleteAllDataDialog';

provideSettingsDataParts({ BackupsSection, DeleteAllDataDialog });
