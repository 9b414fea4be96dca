/** Hands the daily screens, the planning sheet and the placement poll to the shell and the start-up. */
import { provideBootNeighbours } from '../../boot/neighbours';
import { fillLayoutSlot } from '../../shell/layout/slots';
import { provideScreens } from '../../shell/navigation/screens';
import { provideShellServices } from '../../shell/services';
import { DailyPlanningSheet } from '../planning/DailyPlanningSheet';
import { openPlanningSheet } from '../planning/open-planning';
import { useDailyPlacementPoll } from '../planning/placement-poll';
import { DailyView } from './DailyView';
import { WelcomeBackFlow } from './WelcomeBackFlow';
import { WhatsActiveList } from './WhatsActiveList';
import './daily.css';
import '../planning/planning.css';

export function provideDaily(): void {
  provideScreens({ daily: DailyView, welcomeBackFlow: WelcomeBackFlow, whatsActiveList: WhatsActiveList });
  fillLayoutSlot('planningSheet', DailyPlanningSheet);
  provideShellServices({ openPlanningSheet });
  provideBootNeighbours({ useDailyPlacementPoll });
}

provideDaily();
