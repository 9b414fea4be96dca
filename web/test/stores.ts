import { usePanelStore } from '../src/shell/layout/panel-store';
import { useNavigationStore } from '../src/shell/navigation/navigation-store';
import { useTimeGapStore } from '../src/shell/navigation/time-gap-store';

const navigationStart = useNavigationStore.getState();
const panelStart = usePanelStore.getState();

/** Puts the shell's stores back to how a fresh page starts. */
export function resetShellStores(): void {
  useNavigationStore.setState(navigationStart, true);
  usePanelStore.setState(panelStart, true);
  useTimeGapStore.setState({ gapResult: null });
}
