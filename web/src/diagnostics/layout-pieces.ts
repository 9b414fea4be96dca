// The application layout has places for the bug-report pieces; they are filled as soon as
// the diagnostics are started.
import { fillLayoutSlot } from '../shell/layout/slots';
import { BugButton } from './BugButton';
import { BugComposerHost } from './BugComposerHost';
import { CrashBanner } from './CrashBanner';

fillLayoutSlot('bugReportButton', BugButton);
fillLayoutSlot('crashBanner', CrashBanner);
fillLayoutSlot('bugComposerHost', BugComposerHost);
