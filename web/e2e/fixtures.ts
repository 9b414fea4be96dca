import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test as base, expect, type Page } from '@playwright/test';

const artifactDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/test-artifacts');

/** Keeps what the page shows under build/test-artifacts/<name>.png. */
export async function saveScreenshot(page: Page, name: string): Promise<string> {
  const file = path.join(artifactDir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

/** Every page load starts a new in-page database, so the beta's consent gate comes first. */
export async function agreeToBeta(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Agree and continue' }).click();
}

export interface AppPage {
  page: Page;
  /** Requests that left 127.0.0.1, and script-policy violations the page reported. */
  offHost: string[];
  violations: string[];
}

/** Opens the built interface, recording anything that went off the machine or broke the policy. */
export const test = base.extend<{ app: AppPage }>({
  app: async ({ page }, provide) => {
    const base = process.env['KESTROW_E2E_URL'];
    if (!base) throw new Error('KESTROW_E2E_URL is not set; the global setup did not run');
    const offHost: string[] = [];
    page.on('request', (request) => {
      if (!request.url().startsWith(base) && !request.url().startsWith('data:')) offHost.push(request.url());
    });
    await page.addInitScript(() => {
      const seen: string[] = [];
      (window as unknown as { __violations: string[] }).__violations = seen;
      document.addEventListener('securitypolicyviolation', (event) => {
        seen.push(`${event.violatedDirective} ${event.blockedURI}`);
      });
    });
    await page.goto(base);
    await agreeToBeta(page);
    await expect(page.getByRole('main', { name: 'Primary view' })).toBeVisible();
    await page.waitForFunction(() => window.__kestrowTest !== undefined);
    const app: AppPage = { page, offHost, violations: [] };
    await provide(app);
    app.violations = await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations);
  },
});

export { expect };

export async function announcedLines(page: Page, politeness: 'polite' | 'assertive'): Promise<string[]> {
  return page
    .locator(`[data-slot="announcer"] [aria-live="${politeness}"] > div`)
    .evaluateAll((lines) => lines.map((line) => line.textContent ?? ''));
}

/**
 * Waits until a keyboard drag that has just been picked up takes keys. The drag library starts
 * listening one timer turn after the pick-up, and a browser serves keys before timers, so a key
 * sent as soon as "Picked up" is heard can reach the page instead of the drag.
 */
export async function dragTakesKeys(page: Page): Promise<void> {
  await page.evaluate(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
}
