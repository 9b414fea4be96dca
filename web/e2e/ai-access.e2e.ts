import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { homedir, tmpdir } from 'node:os';
import path from 'node:path';
import { buildDir, expect, screenshot, tabTo, test } from './desktop';

/** A home of its own whose AI app settings start `command`. */
function homeStarting(command: string): Record<string, string> {
  const home = mkdtempSync(path.join(tmpdir(), 'kestrow-ai-home-'));
  const config = path.join(home, '.config');
  mkdirSync(path.join(config, 'Claude'), { recursive: true });
  writeFileSync(
    path.join(config, 'Claude', 'claude_desktop_config.json'),
    JSON.stringify({ mcpServers: { kestrow: { command, args: [] } } }),
  );
  return { HOME: home, XDG_CONFIG_HOME: config };
}

/**
 * A copy of a stub in a folder of the test's own under the home folder, wherever the checkout
 * lives: from a checkout in the temporary folder the build's own copy would be refused for its
 * place. The home folder and everything above it belong to root and no one else may write
 * there, as a trusted program's place must; `folderMode` 0o777 makes a place nothing vouches for.
 */
function stubCopy(folder: string, stub: string, folderMode = 0o755): string {
  const place = path.join(folder, 'bin');
  mkdirSync(place);
  chmodSync(place, folderMode);
  const copy = path.join(place, stub);
  copyFileSync(path.join(buildDir, stub), copy);
  chmodSync(copy, 0o755);
  return copy;
}

const CASES = [
  {
    name: 'answering',
    command: (folder: string) => stubCopy(folder, 'probe-stub-answer'),
    lines: [
      "Kestrow is set up in your AI app's settings file.",
      'Everything your AI app needs in order to start Kestrow is there.',
      "Kestrow's AI access starts and answers.",
    ],
  },
  {
    name: 'hanging',
    command: (folder: string) => stubCopy(folder, 'probe-stub-hang'),
    lines: [
      "Kestrow is set up in your AI app's settings file.",
      'Everything your AI app needs in order to start Kestrow is there.',
      "Kestrow's AI access didn't answer when we tried it.",
    ],
  },
  {
    name: 'untrusted',
    command: (folder: string) => stubCopy(folder, 'probe-stub-answer', 0o777),
    lines: [
      "Kestrow is set up in your AI app's settings file.",
      "We couldn't confirm that what your AI app needs in order to start Kestrow can be trusted to run.",
      "We haven't tried starting Kestrow's AI access.",
    ],
  },
] as const;

for (const row of CASES) {
  test.describe(`the AI access section, ${row.name} target`, () => {
    test.use({
      runnerSettings: async ({}, provide) => {
        const folder = mkdtempSync(path.join(homedir(), '.kestrow-e2e-stub-'));
        try {
          await provide({ env: homeStarting(row.command(folder)) });
        } finally {
          rmSync(folder, { recursive: true, force: true });
        }
      },
    });

    test('shows the three checks once AI access is switched on', async ({ desktop }) => {
      const { page } = desktop;
      await desktop.open();
      await page.evaluate(() => window.__kestrowDesktopTest?.showSettingsSections());
      const section = page.getByRole('region', { name: 'AI access' });
      await expect(section.getByText("AI access is off. Kestrow won't answer your AI app until you turn it on.")).toBeVisible();
      // The start command needs the runtime beside the program, which the build does not place.
      await expect(section.getByRole('button', { name: 'Try again' })).toBeVisible();

      const toggle = section.getByRole('switch', { name: 'Allow AI access' });
      await tabTo(page, toggle);
      await page.keyboard.press('Space');
      await expect(toggle).toBeChecked();
      await expect(section.getByText('AI access is on.')).toBeVisible({ timeout: 10000 });
      const checks = section.locator('.ai-access-checks > li');
      await expect(checks).toHaveText([...row.lines]);
      await expect(section.getByText("We haven't received anything from your AI app yet.")).toBeVisible();
      await expect(section.getByText("You can turn AI access off if you'd rather not see this.")).toBeVisible();
      await section.locator('.ai-access-help').scrollIntoViewIfNeeded();
      await screenshot(page, `ai-access-${row.name}`);
    });
  });
}
