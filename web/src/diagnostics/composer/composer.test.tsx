import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import { createFakeHost, type FakeHost } from '../../services/testing/fake-host';
import { loadServices } from '../testing/services';
import { loadDiagnosticsUi, type DiagnosticsUi } from '../testing/ui';
import type { BugReportPayload } from '../report-payload';
import type { ReportReaders } from '../report-data';
import { fakeReportReaders } from '../testing/report-readers';


let host: FakeHost;
let readers: ReportReaders;
let ui: DiagnosticsUi;
let toasts: typeof import('../../shell/notices/toast-store');
let navigation: typeof import('../../shell/navigation/navigation-store');

const TASK = {
  id: 'task-1',
  title: 'Buy the ring',
  task_type: 'one_off',
  state: 'active',
  project_id: 'project-1',
  parent_task_id: null,
  description: 'secret',
  is_next_action: 1,
};
const PROJECT = { id: 'project-1', project_type: 'standard', status: 'active', is_inbox: 0, include_progress_task: 0, domain_id: 'd1' };

beforeEach(async () => {
  host = createFakeHost();
  await loadServices(host);
  ui = await loadDiagnosticsUi();
  toasts = await import('../../shell/notices/toast-store');
  navigation = await import('../../shell/navigation/navigation-store');
  resetShellStores();
  await (await import('../../services/diagnostic-log')).initDiagnosticLog({
    adapter: (await import('../../services/diagnostic-log')).createDiagnosticLogAdapter(),
    sessionId: 'this-run',
    maxEntries: 2000,
    maxBytes: 2000000,
  });
  readers = fakeReportReaders({
    getTask: (id) => Promise.resolve(id === TASK.id ? TASK : null),
    getProject: (id) => Promise.resolve(id === PROJECT.id ? PROJECT : null),
    getDirectTagsForTask: () => Promise.resolve([{ id: 'tag-1', name: 'secret tag' }]),
  });
});

afterEach(() => {
  vi.useRealTimers();
});

function sentReports(): BugReportPayload[] {
  return host.callsOf('send_bug_report').map((call) => (call.args.args as { payload: BugReportPayload }).payload);
}

function openFromStore(crashRecovery?: { logRecovered: boolean }) {
  render(<ui.BugComposerHost readers={readers} />);
  act(() => ui.openComposer(crashRecovery));
  return screen.getByRole('dialog', { name: 'Report a bug' });
}

describe('the bug composer', () => {
  it('sends one report for a double click, then thanks the user and closes', async () => {
    const user = userEvent.setup();
    const dialog = openFromStore();
    await user.type(within(dialog).getByLabelText('Describe what happened'), 'It froze');
    await user.dblClick(within(dialog).getByRole('button', { name: 'Send report' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(sentReports()).toHaveLength(1);
    expect(sentReports()[0]).toMatchObject({ description: 'It froze', category: 'bug', log_truncated: false });
    expect(sentReports()[0]?.action_trail.at(-1)?.label).toBe('opened_bug_reporter');
    expect(toasts.useToastStore.getState().current?.message).toBe("Thanks — your report's on its way.");
  });

  it('leaves the log out when the switch is off, keeping the transport members', async () => {
    const user = userEvent.setup();
    const dialog = openFromStore();
    expect(within(dialog).getByText('Diagnostic log')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('switch', { name: 'Attach diagnostic log' }));
    expect(within(dialog).queryByText('Diagnostic log')).toBeNull();
    await user.click(within(dialog).getByRole('button', { name: 'Send report' }));
    await waitFor(() => expect(sentReports()).toHaveLength(1));
    expect(sentReports()[0]).not.toHaveProperty('diagnostic_log');
    expect(sentReports()[0]).toMatchObject({ log_truncated: false, log_entries_omitted: 0 });
  });

  it('counts down from 1800 characters and still sends past 2000', async () => {
    const dialog = openFromStore();
    const text = within(dialog).getByLabelText('Describe what happened');
    fireEvent.change(text, { target: { value: 'a'.repeat(1799) } });
    expect(within(dialog).queryByText(/characters left/)).toBeNull();
    fireEvent.change(text, { target: { value: 'a'.repeat(1800) } });
    expect(within(dialog).getByText('200 characters left')).toBeInTheDocument();
    fireEvent.change(text, { target: { value: 'a'.repeat(2105) } });
    expect(within(dialog).getByText('105 over the suggested length')).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send report' }));
    await waitFor(() => expect(sentReports()).toHaveLength(1));
    expect(sentReports()[0]?.description).toHaveLength(2105);
  });

  it('attaches the selected task in task context, and no project', async () => {
    const user = userEvent.setup();
    act(() => navigation.useNavigationStore.setState({ currentView: 'task', selectedEntityId: TASK.id, entityType: 'task' }));
    const dialog = openFromStore();
    await user.click(within(dialog).getByRole('switch', { name: 'Attach Data' }));
    expect(await within(dialog).findByText('Task details')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Send report' }));
    await waitFor(() => expect(sentReports()).toHaveLength(1));
    const first = sentReports()[0];
    expect(first?.task_data).toMatchObject({ task_id: TASK.id, project_id: 'project-1', tag_ids: ['tag-1'], has_description: true });
    expect(first?.task_data).not.toHaveProperty('title');
    expect(first).not.toHaveProperty('project_data');
    expect(first?.view_snapshot).toEqual({ view: 'task_grid', hasSelectedEntity: true });
  });

  it.each([
    ['This project', { project_data: { project_id: 'project-1', project_type: 'standard', domain_id: 'd1', has_domain: true } }],
    ['Nothing specific', {}],
  ])('sends the data chosen with "%s" instead of the task', async (choice, expected) => {
    const user = userEvent.setup();
    act(() => navigation.useNavigationStore.setState({ currentView: 'task', selectedEntityId: TASK.id, entityType: 'task' }));
    const dialog = openFromStore();
    await user.click(within(dialog).getByRole('switch', { name: 'Attach Data' }));
    expect(await within(dialog).findByText('Task details')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('combobox', { name: 'Report is about: This task' }));
    await user.click(within(dialog).getByRole('option', { name: choice }));
    await waitFor(() => expect(within(dialog).queryByText('Task details')).toBeNull());
    if (choice === 'This project') expect(await within(dialog).findByText('Project details')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Send report' }));
    await waitFor(() => expect(sentReports()).toHaveLength(1));
    const sent = sentReports()[0];
    expect(sent).not.toHaveProperty('task_data');
    if ('project_data' in expected) expect(sent?.project_data).toMatchObject(expected.project_data);
    else expect(sent).not.toHaveProperty('project_data');
  });

  it('says so when the crash left no log behind', () => {
    const dialog = openFromStore({ logRecovered: false });
    expect(within(dialog).getAllByText('No diagnostic log was recovered.').length).toBeGreaterThan(0);
  });

  it('keeps the composer open with the text when the report can be neither sent nor stored', async () => {
    const user = userEvent.setup();
    host.answer('send_bug_report', () => {
      throw { kind: 'send_failed', reason: 'offline', permanent: false };
    });
    host.answer('write_outbox', () => {
      throw { kind: 'io', reason: 'disk full' };
    });
    const dialog = openFromStore();
    await user.type(within(dialog).getByLabelText('Describe what happened'), 'Lost my list');
    await user.click(within(dialog).getByRole('button', { name: 'Send report' }));
    const failure = 'We couldn\'t send your report right now. Please email it to us at support@kestrow.example instead.';
    await waitFor(() => expect(toasts.useToastStore.getState().current?.message).toBe(failure));
    expect(screen.getByRole('dialog', { name: 'Report a bug' })).toBeInTheDocument();
    expect(within(dialog).getByLabelText('Describe what happened')).toHaveValue('Lost my list');
    expect(within(dialog).getByRole('button', { name: 'Copy report' })).toBeInTheDocument();
  });
});

describe('the generic sheet', () => {
  it('previews what is sent, and the footer lists what never is', async () => {
    const user = userEvent.setup();
    const context = {
      ...ui.buildReportBaseline(),
      category: 'bug',
      action_trail: [{ label: 'opened_settings' as const, at: '2026-01-01T00:00:00.000Z' }],
      view_snapshot: { view: 'backup_recovery', kind: 'corruption', error_class: 'db_malformed' },
      diagnostic_log: [],
      log_truncated: false,
      log_entries_omitted: 0,
    };
    const submit = vi.fn(() => Promise.resolve('sent' as const));
    render(
      <ui.ReportComposer
        context={context}
        baseline={ui.buildReportBaseline}
        betaSubmit={submit}
        renderOutcome={() => null}
        categoryDefault="bug"
        open
        onOpenChange={() => {}}
      />,
    );
    const dialog = screen.getByRole('dialog', { name: 'Report a bug' });
    expect(within(dialog).getByText('Database file corrupted')).toBeInTheDocument();
    expect(within(dialog).getByText('opened settings')).toBeInTheDocument();
    expect(within(dialog).getByText('db_malformed')).toBeInTheDocument();
    expect(within(dialog).getAllByText('A diagnostic log is included with this report.').length).toBe(1);
    await user.click(within(dialog).getByRole('button', { name: 'Learn more' }));
    expect(within(dialog).getByText('Tag names')).toBeInTheDocument();
    await user.type(within(dialog).getByLabelText('Describe what happened'), '   ');
    await user.click(within(dialog).getByRole('button', { name: 'Send report' }));
    expect(submit).toHaveBeenCalledWith(expect.objectContaining({ description: '' }));
  });
});

describe('formatting', () => {
  it.each([
    [null, '—'],
    [undefined, '—'],
    [true, 'yes'],
    [false, 'no'],
    [[], '—'],
    [['a', 'b'], 'a, b'],
    [3, '3'],
  ])('%j reads as %s', async (value, text) => {
    const { formatFieldValue } = await import('./composer-format');
    expect(formatFieldValue(value)).toBe(text);
  });

  it.each([
    [{ interval: 1, interval_unit: 'weeks', type: 'every_n_weeks' }, 'Every week · every n weeks'],
    [{ interval: 3, interval_unit: 'days', start_date: '2026-01-01', end_date: '2026-06-01' }, 'Every 3 days · from 2026-01-01 · until 2026-06-01'],
    [{}, '—'],
  ])('the rule %j reads as %s', async (rule, text) => {
    const { summarizeRecurrence } = await import('./composer-format');
    expect(summarizeRecurrence(rule)).toBe(text);
  });
});
