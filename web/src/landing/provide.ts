/** Hands the All Projects and All Routines pages to the router. */
import { provideScreens } from '../shell/navigation/screens';
import { AllProjectsPage, AllRoutinesPage } from './ProjectLandingPage';

provideScreens({ allProjects: AllProjectsPage, allRoutines: AllRoutinesPage });
