// The pages of a real window, driven as a player reads them: buttons, tabs and fields found by their
// role and accessible name, through a WebDriver session (tests/support/webdriver.ts).

import { waitFor, type Session } from './webdriver';

// In-page helpers. A scope is a dialog or a side panel, named as the player sees it.
const finders = `
  const nameOf = (element) => {
    const labelled = element.getAttribute('aria-labelledby');
    const name = element.getAttribute('aria-label') ??
      (labelled ? document.getElementById(labelled)?.textContent : element.textContent);
    return (name ?? '').trim();
  };
  const scopeOf = (dialog) => dialog === null ? document
    : [...document.querySelectorAll('[role=dialog], aside')].find((element) => nameOf(element) === dialog);
  const control = (name, dialog) => [...(scopeOf(dialog)?.querySelectorAll('button, [role=tab]') ?? [])]
    .find((element) => nameOf(element) === name);
`;

export function windowPage(session: () => Session) {
  const page = {
    /** Clicks the button or tab called `name` (inside the dialog or panel called `dialog`), once it is there and enabled. */
    async press(name: string, dialog: string | null = null): Promise<void> {
      await waitFor(
        () =>
          session().run<boolean>(
            `${finders}
             const element = control(arguments[0], arguments[1]);
             if (!element || element.disabled) return false;
             element.click();
             return true;`,
            name,
            dialog,
          ),
        `the button ${name}`,
      );
    },

    /** Types `text` into the field labelled `label` of the dialog called `dialog`. */
    async fill(dialog: string | null, label: string, text: string): Promise<void> {
      await waitFor(
        () =>
          session().run<boolean>(
            `${finders}
             const scope = scopeOf(arguments[0]);
             const field = [...(scope?.querySelectorAll('label') ?? [])].find((item) => nameOf(item) === arguments[1]);
             const input = field && document.getElementById(field.htmlFor);
             if (!input) return false;
             input.value = arguments[2];
             input.dispatchEvent(new Event('input', { bubbles: true }));
             return true;`,
            dialog,
            label,
            text,
          ),
        `the field ${label}`,
      );
    },

    /** Whether a button or tab called `name` is shown (inside the dialog or panel called `dialog`). */
    shows: (name: string, dialog: string | null = null) =>
      session().run<boolean>(`${finders} return control(arguments[0], arguments[1]) !== undefined;`, name, dialog),

    text: (selector: string) =>
      session().run<string | null>('return document.querySelector(arguments[0])?.textContent ?? null', selector),

    dialogGone: (name: string) =>
      waitFor(
        () => session().run<boolean>(`${finders} return !scopeOf(arguments[0]);`, name),
        `the dialog ${name} closed`,
      ),
  };
  const { press, fill, shows, text } = page;
  return {
    ...page,

    /** Adds the offline account `name`, as a new player does first; `beforeAdding` runs with the form filled in. */
    async addOfflineAccount(name: string, beforeAdding: () => Promise<void> = async () => {}): Promise<void> {
      await press('Аккаунт: Offline');
      await press('Пиратка');
      await fill(null, 'Никнейм', name);
      await beforeAdding();
      await press('Добавить пиратку');
      await waitFor(async () => (await text('[role=status]')) === 'Аккаунт добавлен!', 'the added account');
    },

    /**
     * Creates the instance `name` with `loader` (chosen in the loader's drop-down, which offers Fabric
     * first) from the library, once the creation dialog shows the button `ready` (the version it is to
     * get); `beforeCreating` runs with the form filled in.
     */
    async createInstance(
      name: string,
      loader: string,
      ready: string,
      beforeCreating: () => Promise<void> = async () => {},
    ): Promise<void> {
      await press('Сборки');
      await press('Создать');
      await fill('Новая сборка', 'Название', name);
      await press('Ядро (Загрузчик): Fabric', 'Новая сборка');
      await press(loader, 'Новая сборка');
      await waitFor(() => shows(ready, 'Новая сборка'), `the dialog offering ${ready}`);
      await beforeCreating();
      await press('Создать', 'Новая сборка');
      await waitFor(async () => (await text('[data-testid=instance-title]')) === name, `the instance ${name}`);
    },
  };
}
