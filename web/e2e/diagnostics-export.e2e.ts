import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { expect, screenshot, tabTo, test } from './desktop';

const exportDir = mkdtempSync(path.join(tmpdir(), 'kestrow-export-'));
const chosen = path.join(exportDir, 'kestrow-diagnostics.json');
const FAILED = 'That export didn’t complete. Check the folder, then try again.';

// The first save dialog names a folder that does not exist; the second a real one.
test.use({ runnerSettings: { saveAnswers: [path.join(exportDir, 'missing-folder', 'kestrow-diagnostics.json'), chosen] } });

test('the export of the diagnostic log: its failure text, then a file where the user chose', async ({ desktop }) => {
  const { page } = desktop;
  await desktop.open();
  await page.evaluate(() => window.__kestrowDesktopTest?.captureError('database is locked'));
  await page.evaluate(() => window.__kestrowDesktopTest?.showSettingsSections());
  const panel = page.getByRole('region', { name: 'Diagnostics' });
  await expect(panel.getByText('database · task_grid · database is locked')).toBeVisible();

  await tabTo(page, panel.getByRole('button', { name: 'Export full diagnostic log' }));
  await page.keyboard.press('Enter');
  await expect(panel.getByRole('status').filter({ hasText: FAILED })).toBeVisible();
  await screenshot(page, 'diagnostics-export-failed');

  await tabTo(page, panel.getByRole('button', { name: 'Try again' }));
  await page.keyboard.press('Enter');
  // The file is made before its text is written: wait for the whole of it.
  const exported = (): { message: string }[] | null => {
    try {
      return JSON.parse(readFileSync(chosen, 'utf8')) as { message: string }[];
    } catch {
      return null;
    }
  };
  await expect.poll(() => exported()?.map((entry) => entry.message) ?? null).toEqual(['database is locked']);
  await expect(panel.getByText(FAILED)).toHaveCount(0);
  await screenshot(page, 'diagnostics-export-done');

  const written = readFileSync(chosen, 'utf8');
  expect(written).toBe(JSON.stringify(JSON.parse(written), null, 2));
  const asked = desktop
    .runner()
    .stderr()
    .split('\n')
    .filter((line) => line.startsWith('save dialog: '))
    .map((line) => JSON.parse(line.slice('save dialog: '.length)) as unknown);
  expect(asked).toEqual([
    { defaultName: 'kestrow-diagnostics.json', filters: [{ name: 'JSON', extensions: ['json'] }] },
    { defaultName: 'kestrow-diagnostics.json', filters: [{ name: 'JSON', extensions: ['json'] }] },
  ]);
});
