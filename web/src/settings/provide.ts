import { provideScreens } from '../shell/navigation/screens';
import { SettingsScreen } from './SettingsScreen';

provideScreens({ settings: SettingsScreen });
