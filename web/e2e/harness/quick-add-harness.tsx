/** Test build only: quick add over the task grids of "Errands" and "Garden", adding to Garden by default. */
import { createRoot } from 'react-dom/client';
import { getVisibleProjects } from '../../src/domain/projects';
import { triggerRefresh } from '../../src/shell/notices/refresh-store';
import { QuickAdd } from '../../src/workspace/quick-add';
import { mountTaskGrids } from './task-grid-harness';

export async function mountQuickAddGrids(): Promise<void> {
  if (document.querySelector('[data-testid="quick-add-demo"]')) return;
  await mountTaskGrids();
  const garden = (await getVisibleProjects()).find((project) => project.name === 'Garden');
  if (!garden) throw new Error('no Garden project');
  const host = document.createElement('div');
  host.dataset['testid'] = 'quick-add-demo';
  Object.assign(host.style, { position: 'fixed', top: '16px', left: '300px', width: '640px', zIndex: '31', background: 'var(--background)' });
  document.body.appendChild(host);
  createRoot(host).render(<QuickAdd defaultProjectId={garden.id} onTaskCreated={triggerRefresh} />);
}
