/** Hands the task and project pages to the router. */
import './detail.css';
import { provideScreens } from '../../shell/navigation/screens';
import { ProjectDetailScreen } from '../project-detail/ProjectDetailPage';
import { TaskDetailScreen } from '../task-detail/TaskDetailPage';

provideScreens({ task: TaskDetailScreen, project: ProjectDetailScreen });
