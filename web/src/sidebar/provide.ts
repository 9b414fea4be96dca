import { fillLayoutSlot } from '../shell/layout/slots';
import { Sidebar } from './Sidebar';
import { SidebarSearch } from './SidebarSearch';

fillLayoutSlot('sidebar', Sidebar);
fillLayoutSlot('sidebarSearch', SidebarSearch);
