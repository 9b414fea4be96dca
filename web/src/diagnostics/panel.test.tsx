import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { createFakeHost, type FakeHost } from '../services/testing/fake-host';
import { loadServices } from './testing/services';
import { loadDiagnosticsUi, type DiagnosticsUi } from './testing/ui';
import { fakeReportReaders } from './testing/report-readers';


let host: FakeHost;
let ui: DiagnosticsUi;

const earlierRun = [
  { id: 'old-1', session_id: 'earlier', timestamp: '2026-01-01T09:00:00.000Z', error_type: 'database', feature_context: 'task_grid', message: 'disk I/O error' },
];

async function start(options: { log?: unknown[]; outbox?: unknown[]; crashed?: boolean; offline?: boolean } = {}) {
  host = createFakeHost();
  host.files.log = JSON.stringify(options.log ?? []);
  host.files.outbox = JSON.stringify(options.outbox ?? []);
  host.answer('get_crash_marker', () => options.crashed ?? false);
  host.answer('set_crash_marker', () => null);
  if (options.offline) {
    host.answer('send_bug_report', () => {
      throw { kind: 'send_failed', reason: 'offline', permanent: false };
    });
  }
  await loadServices(host);
  ui = await loadDiagnosticsUi();
  await ui.initDiagnostics();
}

describe('the diagnostics panel', () => {
  beforeEach(() => {
    host = createFakeHost();
  });

  it('shows no entries for this run while the export writes the earlier runs', async () => {
    await start({ log: earlierRun });
    host.answer('authorize_export_destination', () => '/home/me/kestrow-diagnostics.json');
    host.answer('export_text_file', () => ({ bytesWritten: 1 }));
    const user = userEvent.setup();
    render(<ui.DiagnosticsPanel />);
    expect(screen.getByText('No diagnostic entries this session.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Export full diagnostic log' }));
    await waitFor(() => expect(host.callsOf('export_text_file')).toHaveLength(1));
    expect(host.callsOf('authorize_export_destination')[0]?.args).toEqual({
      defaultName: 'kestrow-diagnostics.json',
      filters: [{ name: 'JSON', extensions: ['json'] }],
    });
    const written = host.callsOf('export_text_file')[0]?.args as { destPath: string; contents: string };
    expect(written.destPath).toBe('/home/me/kestrow-diagnostics.json');
    expect(written.contents).toBe(JSON.stringify(earlierRun, null, 2));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('lists this run\u2019s errors oldest first', async () => {
    await start({ log: earlierRun });
    const log = await import('../services/diagnostic-log');
    await log.appendDiagnosticLog({ error_type: 'render', feature_context: 'app_shell', message: 'first' });
    await log.appendDiagnosticLog({ error_type: 'network', feature_context: 'outbox', message: 'second' });
    render(<ui.DiagnosticsPanel />);
    const items = await screen.findAllByRole('listitem');
    expect(items.map((item) => item.textContent)).toEqual([
      expect.stringMatching(/ · render · app_shell · first$/),
      expect.stringMatching(/ · network · outbox · second$/),
    ]);
  });

  it('is quiet about a cancelled dialog and warns about a failed write, offering to try again', async () => {
    await start();
    let answers = [null as string | null, '/nowhere/kestrow-diagnostics.json'];
    host.answer('authorize_export_destination', () => answers.shift() ?? null);
    host.answer('export_text_file', () => {
      throw { kind: 'io', message: 'No such file or directory' };
    });
    const user = userEvent.setup();
    render(<ui.DiagnosticsPanel />);
    await user.click(screen.getByRole('button', { name: 'Export full diagnostic log' }));
    await waitFor(() => expect(host.callsOf('authorize_export_destination')).toHaveLength(1));
    expect(screen.queryByText(/That export didn’t complete/)).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Export full diagnostic log' }));
    expect(await screen.findByRole('status')).toHaveTextContent('That export didn’t complete. Check the folder, then try again.');
    answers = ['/home/me/ok.json'];
    host.answer('export_text_file', () => ({ bytesWritten: 2 }));
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(host.callsOf('authorize_export_destination')).toHaveLength(3));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
  });

  it('lists the reports waiting in the outbox, not the analytics events', async () => {
    const report = (id: string, queuedAt: string) => ({ id, kind: 'bug_report_submitted', queuedAt, payload: {} });
    await start({
      outbox: [
        report('r1', '2026-01-01T10:00:00.000Z'),
        { id: 'a1', kind: 'analytics_event', queuedAt: '2026-01-01T10:30:00.000Z', payload: {} },
        report('r2', '2026-01-01T11:00:00.000Z'),
      ],
      offline: true,
    });
    render(<ui.DiagnosticsPanel />);
    const section = await screen.findByRole('region', { name: 'Undelivered reports' });
    expect(section.querySelectorAll('li')).toHaveLength(2);
    expect(section).toHaveTextContent('2026-01-01T10:00:00.000Z');
    expect(section).toHaveTextContent('2026-01-01T11:00:00.000Z');
  });

  it('says the export is unsupported outside the desktop shell', async () => {
    await loadServices(createFakeHost(), { desktop: false });
    const { exportDiagnosticLog } = await import('./diagnostic-export');
    expect(await exportDiagnosticLog([])).toEqual({ success: false, reason: 'unsupported' });
  });
});

describe('the crash banner', () => {
  it('after an unclean end: sends one automatic report and offers to write one', async () => {
    await start({ crashed: true, log: earlierRun });
    const user = userEvent.setup();
    render(
      <>
        <ui.CrashBanner />
        <ui.BugComposerHost readers={fakeReportReaders()} />
      </>,
    );
    const banner = await screen.findByText('We noticed Kestrow closed unexpectedly last time — want to send a report?');
    expect(banner).toHaveAttribute('role', 'status');
    await waitFor(() => expect(host.callsOf('send_bug_report')).toHaveLength(1));
    const sent = host.callsOf('send_bug_report')[0]?.args.args as { event: string; payload: Record<string, unknown> };
    expect(sent.event).toBe('app_crashed');
    expect(Object.keys(sent.payload)).toEqual(Object.keys(ui.buildReportBaseline()));
    await user.click(screen.getByRole('button', { name: 'Send' }));
    const dialog = await screen.findByRole('dialog', { name: 'Report a bug' });
    // The composer carries the log of the run that ended badly.
    expect(dialog).toHaveTextContent('database · task_grid · disk I/O error');
    expect(screen.queryByText(/closed unexpectedly/)).toBeNull();
  });

  it('"Dismiss" hides the banner and keeps this run\u2019s marker', async () => {
    await start({ crashed: true });
    const user = userEvent.setup();
    const { unmount } = render(<ui.CrashBanner />);
    await user.click(await screen.findByRole('button', { name: 'Dismiss' }));
    await waitFor(() => expect(screen.queryByText(/closed unexpectedly/)).toBeNull());
    expect(host.callsOf('clear_crash_marker')).toHaveLength(0);
    expect(host.callsOf('set_crash_marker')).toHaveLength(2);
    unmount();
    render(<ui.CrashBanner />);
    await act(() => Promise.resolve());
    expect(screen.queryByText(/closed unexpectedly/)).toBeNull();
    expect(host.callsOf('send_bug_report')).toHaveLength(1);
  });

  it('shows nothing after a clean end', async () => {
    await start({ crashed: false });
    render(<ui.CrashBanner />);
    await act(() => Promise.resolve());
    expect(screen.queryByText(/closed unexpectedly/)).toBeNull();
    expect(host.callsOf('send_bug_report')).toHaveLength(0);
  });
});
