import { artifactPath } from './artifacts';
import { expect, test } from './fixtures';

const menus = [
  { trigger: /^(No domain\. Click to set\.|Domain: .*\. Click to change\.)$/, menu: 'Domain' },
  { trigger: /^Status: .*\. Click to change\.$/, menu: 'Status' },
];

for (const width of [1200, 400]) {
  test.describe(`at ${width} px`, () => {
    test.use({ viewport: { width, height: 800 } });
    test("the project header's menus open inside the window", async ({ app }) => {
      const { page } = app;
      const id = await page.evaluate(() => window.__kestrowDetail!.projectIdByName('Getting Started'));
      await page.evaluate((projectId) => window.__kestrowTest!.navigate('project', projectId), id);
      const detail = page.getByRole('region', { name: 'Project detail' });
      for (const { trigger, menu } of menus) {
        await detail.getByRole('button', { name: trigger }).click();
        const card = page.getByRole('menu', { name: menu });
        await expect(card).toBeVisible();
        const box = await card.boundingBox();
        expect(box, menu).not.toBeNull();
        expect(box!.x, `${menu} menu's left edge`).toBeGreaterThanOrEqual(0);
        expect(box!.x + box!.width, `${menu} menu's right edge`).toBeLessThanOrEqual(width);
        expect(box!.y + box!.height, `${menu} menu's bottom edge`).toBeLessThanOrEqual(800);
        if (menu === 'Domain') await page.screenshot({ path: artifactPath(`project-domain-menu-${width}.png`) });
        await page.keyboard.press('Escape');
        await expect(card).toHaveCount(0);
      }
    });
  });
}
