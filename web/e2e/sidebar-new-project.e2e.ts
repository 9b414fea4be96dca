import { expect, screenshot, test } from './desktop';

test('the Projects card says when there are none, and a double click makes one project', async ({ desktop }) => {
  test.setTimeout(180000);
  const { page } = desktop;
  await desktop.open();
  const sidebar = page.getByRole('navigation', { name: 'Sidebar navigation' });
  const projects = sidebar.getByRole('region', { name: 'Projects' });
  // A fresh database holds only the Inbox, which the card leaves out.
  await expect(projects.getByText('No projects yet')).toBeVisible();
  await screenshot(page, 'sidebar-no-projects');

  await sidebar.getByRole('button', { name: 'New project' }).dblclick();
  const created = projects.getByRole('listitem').getByRole('button', { name: 'New project' });
  await expect(created.first()).toHaveAttribute('aria-current', 'page');
  await expect(projects.getByText('No projects yet')).toHaveCount(0);

  // The new project opens with its name being edited; naming it sets it apart from the next one.
  const name = page.getByRole('main', { name: 'Primary view' }).getByRole('textbox', { name: 'Name' });
  await expect(name).toBeFocused();
  await name.fill('Errands');
  await page.keyboard.press('Enter');
  await expect(projects.getByRole('button', { name: 'Errands' })).toBeVisible();

  // One more press, by keyboard: once its project is current, everything the double click
  // started has been answered before it.
  await sidebar.getByRole('button', { name: 'New project' }).focus();
  await page.keyboard.press('Enter');
  await expect(created.first()).toHaveAttribute('aria-current', 'page');
  await expect(created).toHaveCount(1);
  await expect(projects.getByRole('button', { name: 'Errands' })).toHaveCount(1);
});
