// The project page on the real domain: which reads it sends (seen at the host's transport, which
// the in-page engine does not use), and when it builds the tree body.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import { currentTransport, installTransport } from '../../bridge/invoke';
import { completeTask } from '../../domain/task-completion';
import { taskTreeOf } from '../../domain/task-tree';
import { scenarioEngines, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { setViewPreference } from '../../domain/view-preferences';
import { saveGlobalColumnConfig } from '../columns/column-config';
import { recordGridBodies } from '../grid/testing/grid-bodies';
import { DEFAULT_TASK_COLUMN_CONFIG } from '../columns/column-registry';
import { useNavigationStore } from '../../shell/navigation/navigation-store';
import { ProjectDetailPage } from './ProjectDetailPage';

vi.mock('../../domain/task-tree', async (original) => {
  const actual = await original<typeof import('../../domain/task-tree')>();
  return { ...actual, taskTreeOf: vi.fn(actual.taskTreeOf) };
});

const GRID_VIEW_KEYS = ['view_mode', 'active_filter', 'ready_filter'];

/** Records every operation sent, and keeps the answers to the held ones until each is released. */
function holdOperations(...held: string[]) {
  const inner = currentTransport();
  const sent: string[] = [];
  const params: unknown[][] = [];
  const gates = new Map(
    held.map((operation) => {
      let open: () => void = () => {};
      const gate = new Promise<void>((resolve) => (open = resolve));
      return [operation, { gate, open: () => open() }] as const;
    }),
  );
  const restore = installTransport({
    invoke: (command, args) => {
      const operation = typeof args['operation'] === 'string' ? args['operation'] : command;
      sent.push(operation);
      params.push(Array.isArray(args['params']) ? args['params'] : []);
      const gate = gates.get(operation)?.gate;
      return gate ? gate.then(() => inner.invoke(command, args)) : inner.invoke(command, args);
    },
    ...(inner.listen ? { listen: inner.listen.bind(inner) } : {}),
  });
  const release = (operation = held[0]) => gates.get(operation ?? '')?.open();
  /** The stored settings of a grid that were read, by key. */
  const gridViewReads = () =>
    sent.flatMap((operation, i) => {
      const key = params[i]?.[3];
      return operation === 'view_preferences.select_view_preferences' && typeof key === 'string' && GRID_VIEW_KEYS.includes(key) ? [key] : [];
    });
  return { sent, release, restore, gridViewReads };
}

const drawnRow = (id: string) => document.querySelector(`[data-task-id="${id}"]`);
const rowIds = (body: Element) => [...body.querySelectorAll('[data-task-id]')].map((row) => row.getAttribute('data-task-id'));
// Pre-order; the child of a removed task stands at the top level, first by its key.
const TREE_ORDER = ['e1', 'r1', 'c1', 'g1', 'c2', 'r2'];
const ROWS_READ = 'tasks.select_project_list_rows';
const ROW_TAGS_READ = 'tags.select_project_task_tags';
const BLOCKER_COUNTS_READ = 'tasks.select_project_blocker_counts';
// The forms that name every row: a page that reads its rows' tags or counts by id waited for the rows first.
const BY_ID_READS = ['tags.select_tags_11', 'tasks.select_task_blockers_by_ids_2'];

for (const engine of scenarioEngines()) {
  describe(`the project page on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    let restoreTransport: () => void = () => {};
    beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('tree');
      resetShellStores();
      vi.mocked(taskTreeOf).mockClear();
    }, SCENARIO_TIMEOUT);
    afterEach(() => restoreTransport());

    it.skipIf(engine.name !== 'host').each([
      { body: 'live rows', archiveMode: false, rowsRead: 'tasks.select_project_list_rows', firstRow: 'r1' },
      { body: 'archive', archiveMode: true, rowsRead: 'archive.with_misc_3', firstRow: 'x1' },
    ])('sends the $body read while the domains are still unanswered, and reads it once', async ({ archiveMode, rowsRead, firstRow }) => {
      useNavigationStore.setState({ archiveMode });
      const transport = holdOperations('domains.select_domains');
      restoreTransport = transport.restore;
      render(<ProjectDetailPage projectId="p-work" />);

      await waitFor(() => expect(transport.sent).toContain(rowsRead));
      expect(transport.sent).toContain('projects.select_projects');
      expect(drawnRow(firstRow)).toBeNull();

      transport.release();
      await waitFor(() => expect(drawnRow(firstRow)).not.toBeNull());
      expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Work');
      const times = (read: string) => transport.sent.filter((operation) => operation === read).length;
      expect([times(rowsRead), times('column_config.select_view_column_configs')]).toEqual([1, 1]);
    });

    it.skipIf(engine.name !== 'host')(
      'sends the rows, their tags and blocker counts first and together, and tells the archive from the rows',
      async () => {
        const transport = holdOperations(ROWS_READ);
        restoreTransport = transport.restore;
        render(<ProjectDetailPage projectId="p-work" />);

        // All three went out while the rows are still unanswered, ahead of the page's other reads.
        await waitFor(() => expect(transport.sent).toContain(BLOCKER_COUNTS_READ));
        expect(new Set(transport.sent.slice(0, 3))).toEqual(new Set([ROWS_READ, ROW_TAGS_READ, BLOCKER_COUNTS_READ]));
        transport.release();
        expect(await screen.findByRole('button', { name: 'View Archive for Work' })).toBeInTheDocument();
        await waitFor(() => expect(drawnRow('g1')).not.toBeNull());
        expect(transport.sent).not.toContain('archive.select_tasks_5');
        for (const read of BY_ID_READS) expect(transport.sent).not.toContain(read);
        for (const read of [ROWS_READ, ROW_TAGS_READ, BLOCKER_COUNTS_READ]) {
          expect(transport.sent.filter((operation) => operation === read)).toHaveLength(1);
        }
      },
    );

    it.skipIf(engine.name !== 'host').each(['flat', 'tree'])('reads back only the row a cell edit wrote in the %s body, not the whole project', async (body) => {
      await setViewPreference('project', 'p-work', 'view_mode', body);
      const transport = holdOperations();
      restoreTransport = transport.restore;
      render(<ProjectDetailPage projectId="p-work" />);
      await screen.findByRole(body === 'tree' ? 'treegrid' : 'grid');
      await waitFor(() => expect(drawnRow('g1')).not.toBeNull());
      await waitFor(() => expect(transport.sent).toContain(BLOCKER_COUNTS_READ));
      const before = transport.sent.length;

      const row = drawnRow('g1') as HTMLElement;
      fireEvent.keyDown(within(row).getByRole('button', { name: 'Task title. Press Enter to edit.' }), { key: 'F2' });
      const input = within(row).getByRole('textbox', { name: 'Task title' });
      fireEvent.change(input, { target: { value: 'Grandchild renamed' } });
      fireEvent.keyDown(input, { key: 'Enter' });

      await waitFor(() => expect(transport.sent.slice(before)).toContain('tasks.select_project_list_row'));
      await waitFor(() => expect(drawnRow('g1')).toHaveTextContent('Grandchild renamed'));
      const after = transport.sent.slice(before);
      for (const whole of [ROWS_READ, ROW_TAGS_READ, BLOCKER_COUNTS_READ, ...BY_ID_READS, 'projects.select_projects']) {
        expect(after).not.toContain(whole);
      }
    });

    it('builds the tree only once the user switches to it, and then shows it whole', async () => {
      render(<ProjectDetailPage projectId="p-work" />);
      await waitFor(() => expect(drawnRow('g1')).not.toBeNull());
      expect(screen.getByRole('grid')).toBeInTheDocument();
      expect(taskTreeOf).not.toHaveBeenCalled();

      fireEvent.click(screen.getByRole('button', { name: 'Switch to tree view' }));
      const tree = await screen.findByRole('treegrid');
      expect(taskTreeOf).toHaveBeenCalled();
      expect(drawnRow('g1')).toHaveAttribute('aria-level', '3');
      // Without layout rows measure zero height: the window holds them all once its overscan follows the first frame.
      await waitFor(() => expect(rowIds(tree)).toEqual(TREE_ORDER));
    });

    it.skipIf(engine.name !== 'host')('draws no body and builds no tree before the stored body is known', async () => {
      const transport = holdOperations('view_preferences.select_view_preferences');
      restoreTransport = transport.restore;
      render(<ProjectDetailPage projectId="p-work" />);

      await waitFor(() => expect(transport.sent).toContain('view_preferences.select_view_preferences'));
      // The rows are in, and still not drawn.
      await new Promise((resolve) => setTimeout(resolve, 100));
      expect(drawnRow('g1')).toBeNull();
      transport.release();
      await waitFor(() => expect(drawnRow('g1')).not.toBeNull());
      expect(taskTreeOf).not.toHaveBeenCalled();
    });

    it.each([
      { setting: 'view_mode', value: 'tree', drawn: ['treegrid without r2'] },
      { setting: 'active_filter', value: 'all', drawn: ['grid with r2'] },
    ])('draws its first rows in the stored $setting, reading each setting once', async ({ setting, value, drawn }) => {
      await completeTask('r2', 'direct');
      await setViewPreference('project', 'p-work', setting, value);
      const transport = holdOperations();
      restoreTransport = transport.restore;
      const seen = recordGridBodies('r2');
      render(<ProjectDetailPage projectId="p-work" />);
      await waitFor(() => expect(seen.bodies).toEqual(drawn));
      // The overscan and the rest of the opening come after the first frame.
      await new Promise((resolve) => setTimeout(resolve, 300));
      seen.stop();
      expect(seen.bodies).toEqual(drawn);
      // The in-page engine answers without the transport.
      const eachOnce = engine.name === 'host' ? ['active_filter', 'ready_filter', 'view_mode'] : [];
      expect(transport.gridViewReads().sort()).toEqual(eachOnce);
    });

    it.skipIf(engine.name !== 'host')('draws a project again in the body the user switched to, without reading it again', async () => {
      const first = render(<ProjectDetailPage projectId="p-work" />);
      await waitFor(() => expect(drawnRow('g1')).not.toBeNull());
      fireEvent.click(screen.getByRole('button', { name: 'Switch to tree view' }));
      await screen.findByRole('treegrid');
      first.unmount();

      const transport = holdOperations();
      restoreTransport = transport.restore;
      const seen = recordGridBodies('r2');
      render(<ProjectDetailPage projectId="p-work" />);
      await waitFor(() => expect(drawnRow('g1')).not.toBeNull());
      seen.stop();
      expect(seen.bodies).toEqual(['treegrid with r2']);
      expect(transport.gridViewReads()).toEqual([]);
    });

    it('opens on the stored tree body with its rows', async () => {
      await setViewPreference('project', 'p-work', 'view_mode', 'tree');
      render(<ProjectDetailPage projectId="p-work" />);
      const tree = await screen.findByRole('treegrid');
      await waitFor(() => expect(drawnRow('c2')).toHaveAttribute('aria-level', '2'));
      await waitFor(() => expect(rowIds(tree)).toEqual(TREE_ORDER));
    });

    describe('with a tagged task', () => {
      beforeEach(() => engine.open('pickers'), SCENARIO_TIMEOUT);

      it.skipIf(engine.name !== 'host').each([
        { layout: 'hides', hidden: DEFAULT_TASK_COLUMN_CONFIG.hidden_columns, shown: false },
        { layout: 'shows', hidden: ['ordinal', 'project'], shown: true },
      ])('draws the rows once with their tags while the layout $layout the tags column', async ({ hidden, shown }) => {
        await saveGlobalColumnConfig({ hidden_columns: [...hidden] });
        const transport = holdOperations(ROW_TAGS_READ);
        restoreTransport = transport.restore;
        render(<ProjectDetailPage projectId="p-work" />);

        await waitFor(() => expect(transport.sent).toContain('column_config.select_view_column_configs'));
        await new Promise((resolve) => setTimeout(resolve, 100));
        expect(drawnRow('t-plan')).toBeNull();

        transport.release(ROW_TAGS_READ);
        await waitFor(() => expect(drawnRow('t-plan')).not.toBeNull());
        if (shown) expect(drawnRow('t-plan')).toHaveTextContent('home');
        else expect(drawnRow('t-plan')).not.toHaveTextContent('home');
      });
    });
  });
}
