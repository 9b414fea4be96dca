/** Hands the tag-filter view and the two management screens to the router. */
import { provideScreens } from '../shell/navigation/screens';
import './filters.css';
import { FilterManagementView } from './management/FilterManagementView';
import { TagManagementView } from './management/TagManagementView';
import { TagFilterView } from './tag-filter/TagFilterView';

provideScreens({ tagFilter: TagFilterView, tagManagement: TagManagementView, filterManagement: FilterManagementView });
