import { fireEvent, render } from '@testing-library/react';
import { useRef } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import { openPanel, usePanelStore } from '../../shell/layout/panel-store';
import { useNavigationStore } from '../../shell/navigation/navigation-store';
import { useEscapeLeaves } from './escape-leaves';

beforeEach(() => {
  resetShellStores();
  // The primary region came from Daily to a task page.
  useNavigationStore.getState().navigateTo('task', 'primary-task');
});

function Page({ isPrimary }: { isPrimary: boolean }) {
  const ref = useRef<HTMLElement>(null);
  useEscapeLeaves(isPrimary, ref);
  const page = (
    <section ref={ref} data-testid={isPrimary ? 'primary' : 'panel'}>
      <button type="button">Row actions</button>
      <input aria-label="Task title" />
    </section>
  );
  // Focus resting on the primary region itself counts as no control focused.
  return isPrimary ? (
    <main data-slot="primary-region" tabIndex={-1}>
      {page}
    </main>
  ) : (
    page
  );
}

function pressEscapeOn(target: Element | null): void {
  if (target instanceof HTMLElement) target.focus();
  else (document.activeElement as HTMLElement | null)?.blur();
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
}

const primaryView = () => useNavigationStore.getState().currentView;
const panelOpen = () => usePanelStore.getState().isOpen;

describe('Escape on a task page', () => {
  it.each([
    ['the page body', null, 'daily'],
    ['the primary region', 'region', 'daily'],
    ['a button', 'button', 'task'],
    ['the title field', 'input', 'task'],
  ] as const)('as the primary page, from %s', (_, selector, view) => {
    const { getByTestId } = render(<Page isPrimary />);
    const target = selector === 'region' ? document.querySelector('[data-slot="primary-region"]') : selector ? getByTestId('primary').querySelector(selector) : null;
    pressEscapeOn(target);
    expect(primaryView()).toBe(view);
  });

  it.each([
    ['the page body', null, false],
    ['a button of its page', 'button', false],
    ['the title field', 'input', true],
  ] as const)('in the panel, from %s, closes only the panel', (_, selector, stillOpen) => {
    openPanel('task', 'panel-task');
    const { getByTestId } = render(
      <>
        <Page isPrimary />
        <Page isPrimary={false} />
      </>,
    );
    pressEscapeOn(selector ? getByTestId('panel').querySelector(selector) : null);
    expect(panelOpen()).toBe(stillOpen);
    expect(primaryView()).toBe('task');
    expect(useNavigationStore.getState().backStack).toHaveLength(1);
  });

  it('leaves the panel open while it holds unsaved text, and asks instead', () => {
    openPanel('task', 'panel-task');
    useNavigationStore.getState().setSecondaryUnsavedChangesActive(true);
    render(<Page isPrimary={false} />);
    pressEscapeOn(null);
    expect(panelOpen()).toBe(true);
    expect(useNavigationStore.getState().secondaryUnsavedChangesIntent).toEqual({ kind: 'close-panel' });
  });

  it('lets a key another control already handled go', () => {
    openPanel('task', 'panel-task');
    const { getByTestId } = render(<Page isPrimary={false} />);
    const button = getByTestId('panel').querySelector('button')!;
    button.addEventListener('keydown', (event) => event.preventDefault());
    pressEscapeOn(button);
    expect(panelOpen()).toBe(true);
  });
});
