import { usePanelStore } from '../src/shell/layout/panel-store';
import { useNavigationStore } from '../src/shell/navigation/navigation-store';
import { useTimeGapStore } from '../src/shell/navigation/time-gap-store';
import { useToastStore } from '../src/shell/notices/toast-store';

const navigationStart = useNavigationStore.getState();
const panelStart = usePanelStore.getState();
const toastStart = useToastStore.getState();

/** Puts the shell's stores back to how a fresh page starts. */
export function resetShellStores(): void {
  useNavigationStore.setState(navigationStart, true);
  usePanelStore.setState(panelStart, true);
  useToastStore.setState(toastStart, true);
  useTimeGapStore.setState({ gapResult: null });
}
