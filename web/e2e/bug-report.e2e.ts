import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, screenshot, tabTo, test, toast, type DesktopApp } from './desktop';

const THANKS = "Thanks — your report's on its way.";

function reports(app: DesktopApp) {
  return app.capture.received.filter((request) => request.event === 'bug_report_submitted');
}

function queuedReports(app: DesktopApp): { payload: { description?: string } }[] {
  try {
    const entries = JSON.parse(readFileSync(path.join(app.dataFolder, 'bug-report-outbox.json'), 'utf8')) as {
      kind: string;
      payload: { description?: string };
    }[];
    return entries.filter((entry) => entry.kind === 'bug_report_submitted');
  } catch {
    return [];
  }
}

/** Opens the composer from the floating button and writes a description, by keyboard alone. */
async function compose(app: DesktopApp, description: string) {
  const { page } = app;
  await tabTo(page, page.getByRole('button', { name: 'Report a bug' }));
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Report a bug' });
  await expect(dialog).toBeVisible();
  await tabTo(page, dialog.getByLabel('Describe what happened'));
  await page.keyboard.type(description);
  return dialog;
}

/** From now on, keeps when the page calls each host command. */
async function recordCommandCalls(page: Page): Promise<void> {
  await page.evaluate(() => {
    const bridge = window.__KESTROW_IPC__;
    if (!bridge) throw new Error('no desktop bridge');
    const calls: { command: string; at: number }[] = [];
    (window as unknown as { __commandCalls: typeof calls }).__commandCalls = calls;
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (command, args) => {
      calls.push({ command, at: performance.now() });
      return invoke(command, args);
    };
  });
}

/** When the page first called the command since the recording began, in page milliseconds. */
function calledAt(page: Page, command: string): Promise<number | null> {
  return page.evaluate(
    (name) => (window as unknown as { __commandCalls: { command: string; at: number }[] }).__commandCalls.find((call) => call.command === name)?.at ?? null,
    command,
  );
}

async function sendByKeyboard(app: DesktopApp, dialog: Locator) {
  await tabTo(app.page, dialog.getByRole('button', { name: 'Send report' }));
  await app.page.keyboard.press('Enter');
}

test.describe('the bug composer against the report server', () => {
  test.beforeEach(async ({ desktop }) => {
    await desktop.open();
    await desktop.page.evaluate(() => window.__kestrowDesktopTest?.captureError('disk I/O error'));
  });

  test('a double click sends one report, with the diagnostic log', async ({ desktop }) => {
    const { page } = desktop;
    const dialog = await compose(desktop, 'The list went blank after I saved');
    await expect(dialog.getByText('database · task_grid · disk I/O error').first()).toBeVisible();
    await screenshot(page, 'bug-composer');
    await dialog.getByRole('button', { name: 'Send report' }).dblclick();
    await expect(toast(page, THANKS)).toBeVisible();
    await expect(dialog).toHaveCount(0);
    await screenshot(page, 'bug-composer-sent');
    // A later report goes out behind anything the double click sent: once it is in, the count holds.
    await compose(desktop, 'A later report');
    await page.getByRole('dialog', { name: 'Report a bug' }).getByRole('button', { name: 'Send report' }).click();
    await expect.poll(() => reports(desktop).map((report) => report.properties.description)).toContain('A later report');
    expect(reports(desktop)).toHaveLength(2);
    const sent = reports(desktop)[0]?.properties ?? {};
    expect(sent.description).toBe('The list went blank after I saved');
    expect(sent.diagnostic_log).toEqual([expect.objectContaining({ message: 'disk I/O error' })]);
    expect(sent.action_trail).toEqual([expect.objectContaining({ label: 'opened_bug_reporter' })]);
    expect(queuedReports(desktop)).toEqual([]);
  });

  test('without the diagnostic log the report carries none', async ({ desktop }) => {
    const { page } = desktop;
    const dialog = await compose(desktop, 'Nothing to attach');
    await tabTo(page, dialog.getByRole('switch', { name: 'Attach diagnostic log' }));
    await page.keyboard.press('Space');
    await expect(dialog.getByRole('switch', { name: 'Attach diagnostic log' })).not.toBeChecked();
    await screenshot(page, 'bug-composer-no-log');
    await sendByKeyboard(desktop, dialog);
    await expect(toast(page, THANKS)).toBeVisible();
    expect(reports(desktop)).toHaveLength(1);
    const sent = reports(desktop)[0]?.properties ?? {};
    expect(sent).not.toHaveProperty('diagnostic_log');
    expect(sent).toMatchObject({ log_truncated: false, log_entries_omitted: 0 });
  });

  test('a refusal (400) is queued, retried once and given up', async ({ desktop }) => {
    const { page } = desktop;
    desktop.capture.answer = 400;
    const dialog = await compose(desktop, 'Refused');
    await sendByKeyboard(desktop, dialog);
    await expect(toast(page, THANKS)).toBeVisible();
    await screenshot(page, 'bug-composer-refused');
    // The outbox's pass sends it again at once, meets the permanent refusal and lets it go.
    await expect.poll(() => reports(desktop).length).toBe(2);
    await expect.poll(() => queuedReports(desktop).length).toBe(0);
    const [first, second] = reports(desktop);
    expect(second?.properties.submission_id).toBe(first?.properties.submission_id);
  });

  test('an unavailable service (503) leaves the report in the outbox', async ({ desktop }) => {
    const { page } = desktop;
    desktop.capture.answer = 503;
    const dialog = await compose(desktop, 'Try later');
    await sendByKeyboard(desktop, dialog);
    await expect(toast(page, THANKS)).toBeVisible();
    await screenshot(page, 'bug-composer-unavailable');
    await expect.poll(() => queuedReports(desktop).map((entry) => entry.payload.description)).toEqual(['Try later']);
    expect(reports(desktop).length).toBeGreaterThanOrEqual(1);
  });

  test('a hanging service is answered after ten seconds, and the report is kept', async ({ desktop }) => {
    test.setTimeout(90000);
    const { page } = desktop;
    desktop.capture.answer = 'hang';
    const dialog = await compose(desktop, 'Slow network');
    await recordCommandCalls(page);
    await sendByKeyboard(desktop, dialog);
    await expect.poll(() => reports(desktop).length).toBe(1);
    // Ten seconds after the send the report goes to the outbox. The host answers commands in
    // order, so that write waits for the send, and the composer waits with it.
    await expect.poll(() => calledAt(page, 'write_outbox'), { timeout: 30000 }).not.toBeNull();
    const sentAt = await calledAt(page, 'send_bug_report');
    const queuedAt = await calledAt(page, 'write_outbox');
    expect(sentAt).not.toBeNull();
    // The page's timers may fire a few milliseconds early against its own clock.
    expect((queuedAt ?? 0) - (sentAt ?? 0)).toBeGreaterThan(9000);
    await expect(dialog).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'Send report' })).toHaveAttribute('aria-disabled', 'true');
    await screenshot(page, 'bug-composer-waiting');
    desktop.capture.answer = 200;
    desktop.capture.release(200);
    await expect(toast(page, THANKS)).toBeVisible({ timeout: 20000 });
    await expect(dialog).toHaveCount(0);
    // Queued at ten seconds and sent again from the outbox, under the same submission id.
    await expect.poll(() => reports(desktop).length, { timeout: 20000 }).toBe(2);
    await expect.poll(() => queuedReports(desktop).length).toBe(0);
    expect(reports(desktop)[1]?.properties.submission_id).toBe(reports(desktop)[0]?.properties.submission_id);
  });
});

test.describe('a report about a task', () => {
  test('sent from its page with Attach Data carries the task, and "This project" its project', async ({ desktop }) => {
    const { page } = desktop;
    await desktop.open();
    await page.locator('#task-input-daily').focus();
    await page.keyboard.type('Water the plants');
    // The first Enter queues the task, Enter on the blank line adds what is queued.
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    const row = page.getByRole('grid', { name: "Today's tasks" }).getByRole('row', { name: 'Water the plants' });
    await row.getByRole('button', { name: 'View details' }).click();
    await expect(page.getByRole('main', { name: 'Primary view' }).getByRole('heading', { level: 1 })).toContainText('Water the plants');

    const dialog = await compose(desktop, 'The date jumped');
    await dialog.getByRole('switch', { name: 'Attach Data' }).click();
    await expect(dialog.getByRole('switch', { name: 'Attach Data' })).toBeChecked();
    await expect(dialog.getByText(/^Task · \d+ fields$/)).toBeVisible();
    await screenshot(page, 'bug-composer-task-data');
    await sendByKeyboard(desktop, dialog);
    await expect(toast(page, THANKS)).toBeVisible();
    await expect.poll(() => reports(desktop).length).toBe(1);
    const taskData = reports(desktop)[0]?.properties.task_data as Record<string, unknown> | undefined;
    expect(taskData).toMatchObject({ task_type: 'one_off', is_recurring: false, has_parent: false });
    expect(taskData?.task_id).toEqual(expect.any(String));
    expect(taskData?.project_id).toEqual(expect.any(String));
    expect(taskData).not.toHaveProperty('title');

    const again = await compose(desktop, 'The Inbox looked odd');
    await again.getByRole('switch', { name: 'Attach Data' }).click();
    await again.getByRole('combobox', { name: /^Report is about:/ }).click();
    await again.getByRole('option', { name: 'This project' }).click();
    await expect(again.getByText(/^Project · \d+ fields$/)).toBeVisible();
    await sendByKeyboard(desktop, again);
    await expect.poll(() => reports(desktop).length).toBe(2);
    expect(reports(desktop)[1]?.properties.project_data).toMatchObject({ project_id: taskData?.project_id, is_inbox: true });
  });

  test('"Something Else" finds the task by its title and attaches it', async ({ desktop }) => {
    const { page } = desktop;
    await desktop.open();
    await page.locator('#task-input-daily').focus();
    await page.keyboard.type('Mend the fence');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await expect(page.getByRole('grid', { name: "Today's tasks" }).getByRole('row', { name: 'Mend the fence' })).toBeVisible();

    const dialog = await compose(desktop, 'Search found it');
    await dialog.getByRole('switch', { name: 'Attach Data' }).click();
    await dialog.getByRole('combobox', { name: /^Report is about:/ }).click();
    await dialog.getByRole('option', { name: 'Something Else' }).click();
    const lookup = dialog.getByRole('combobox', { name: 'Search tasks and projects' });
    await lookup.fill('fence');
    // The lookup is a combobox: the arrows move through what it found and Enter picks.
    const found = dialog.getByRole('listbox', { name: 'Search results' }).getByRole('group', { name: 'Tasks' }).getByRole('option', { name: /Mend the fence/ });
    await expect(found).toBeVisible();
    await page.keyboard.press('ArrowDown');
    await expect(found).toHaveAttribute('aria-selected', 'true');
    await expect(lookup).toHaveAttribute('aria-activedescendant', (await found.getAttribute('id')) ?? '');
    await screenshot(page, 'bug-composer-lookup');
    await page.keyboard.press('Enter');
    await expect(dialog.getByText('Attaching: Mend the fence (task)')).toBeVisible();
    await expect(dialog.getByText(/^Task · \d+ fields$/)).toBeVisible();
    await sendByKeyboard(desktop, dialog);
    await expect.poll(() => reports(desktop).length).toBe(1);
    expect(reports(desktop)[0]?.properties.task_data).toMatchObject({ task_type: 'one_off', task_id: expect.any(String) });
  });
});
