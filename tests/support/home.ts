// Steps on the home page that several journeys take.

import type { Page } from 'playwright-core';

/** Adds a server through the home page's dialog and waits for the page to confirm it. */
export async function addServer(page: Page, address: string, name: string): Promise<void> {
  await page.getByRole('button', { name: 'Добавить', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Добавить сервер' });
  await dialog.getByLabel('IP или адрес').fill(address);
  await dialog.getByLabel('Название (необязательно)').fill(name);
  await dialog.getByRole('button', { name: 'Добавить' }).click();
  await page.getByRole('status').filter({ hasText: 'Сервер добавлен!' }).waitFor();
}

/** The row of a remembered server in the home page's list. */
export const serverRow = (page: Page, name: string) =>
  page.getByRole('list', { name: 'Серверы' }).getByRole('listitem').filter({ hasText: name });
