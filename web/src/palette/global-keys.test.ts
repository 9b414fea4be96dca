// @vitest-environment jsdom
import { act, render, renderHook, screen } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ShortcutHelpDialog } from '../shell/layout/ShortcutHelpDialog';
import { useShortcutHelpStore } from '../shell/layout/shortcut-help-store';
import { SidebarProvider } from '../shell/layout/sidebar-provider';
import { useAppCommands, useGlobalShortcuts } from './app-commands';
import { clearCommands, getAvailableCommands, registerCommand, type PaletteCommand } from './command-registry';
import { assertDistinctKeys, keyCombinations, SHORTCUTS, shortcutEntries, shortcutText, type ShortcutId } from '../shell/shortcuts';
import { createLayoutKeyHandler, GO_TO_WINDOW_MS, undoRedoCommandFor, type LayoutKeyActions } from './global-keys';

type Key = Parameters<ReturnType<typeof createLayoutKeyHandler>['handle']>[0];

function key(keyName: string, mods: Partial<Key> = {}, target: EventTarget | null = document.body): Key {
  return { key: keyName, code: '', ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, target, ...mods };
}

function field(tag: 'input' | 'textarea' | 'rich'): HTMLElement {
  if (tag === 'rich') {
    const div = document.createElement('div');
    div.setAttribute('contenteditable', 'true');
    document.body.append(div);
    return div;
  }
  const element = document.createElement(tag);
  document.body.append(element);
  return element;
}

const ran: string[] = [];
function command(id: string, shortcut: string[] = []): PaletteCommand {
  return { id, label: id, shortcut, group: 'actions', action: () => ran.push(id) };
}

/** The event of pressing shown key caps. */
function press(keys: readonly string[], target: EventTarget | null = document.body): Key {
  const main = keys.at(-1) ?? '';
  const name = { Left: 'ArrowLeft', Right: 'ArrowRight', Space: ' ' }[main] ?? (main.length === 1 ? main.toLowerCase() : main);
  return key(name, { ctrlKey: keys.includes('Ctrl'), shiftKey: keys.includes('Shift'), altKey: keys.includes('Alt') }, target);
}

function setup() {
  ran.length = 0;
  for (const c of [
    command('action-palette'),
    command('action-search'),
    command('action-help'),
    command('action-sidebar'),
    command('action-report-bug'),
    command('nav-daily'),
    command('nav-inbox'),
    command('nav-settings'),
    command('nav-tags'),
  ])
    registerCommand(c);
  const actions: LayoutKeyActions = {
    focusNewTask: vi.fn(() => true),
    togglePanel: vi.fn(),
    isCompact: vi.fn(() => false),
    navigateBack: vi.fn(),
    navigateForward: vi.fn(),
    focusNextRegion: vi.fn(),
  };
  return { actions, handler: createLayoutKeyHandler(actions) };
}

afterEach(() => {
  clearCommands();
  document.body.innerHTML = '';
});

describe('the layout keys', () => {
  it.each([
    ['Ctrl+K', key('k', { ctrlKey: true }), 'action-palette'],
    ['Cmd+K', key('k', { metaKey: true }), 'action-palette'],
    ['/', key('/'), 'action-search'],
    ['?', key('?', { shiftKey: true }), 'action-help'],
    ['Ctrl+B', key('b', { ctrlKey: true }), 'action-sidebar'],
    ['Ctrl+Shift+B with Caps Lock', key('b', { ctrlKey: true, shiftKey: true }), 'action-report-bug'],
  ])('%s runs its registered command', (_name, event, id) => {
    const { handler } = setup();
    expect(handler.handle(event, 0)).toBe(true);
    expect(ran).toEqual([id]);
  });

  it.each([
    ['a text box', 'input'],
    ['a text area', 'textarea'],
    ['rich text', 'rich'],
  ] as const)('plain keys step aside in %s', (_name, tag) => {
    const { handler, actions } = setup();
    const target = field(tag);
    for (const name of ['/', '?', 'g', 'n', 'q']) expect(handler.handle(key(name, {}, target), 0)).toBe(false);
    expect(handler.handle(key('d', {}, target), 10)).toBe(false);
    expect(handler.handle(key('b', { ctrlKey: true, shiftKey: true }, target), 0)).toBe(false);
    expect(handler.handle(key('ArrowLeft', { altKey: true }, target), 0)).toBe(false);
    expect(ran).toEqual([]);
    expect(actions.focusNewTask).not.toHaveBeenCalled();
    expect(actions.navigateBack).not.toHaveBeenCalled();
  });

  it('Ctrl+K and Ctrl+B still act in a text box, but not in rich text', () => {
    const { handler } = setup();
    expect(handler.handle(key('k', { ctrlKey: true }, field('input')), 0)).toBe(true);
    expect(handler.handle(key('k', { ctrlKey: true }, field('rich')), 0)).toBe(false);
    expect(handler.handle(key('b', { ctrlKey: true }, field('rich')), 0)).toBe(false);
    expect(ran).toEqual(['action-palette']);
  });

  it('"g" then a letter goes where the table says, only within the window', () => {
    const { handler, actions } = setup();
    handler.handle(key('g'), 0);
    expect(handler.handle(key('t'), GO_TO_WINDOW_MS - 1)).toBe(true);
    handler.handle(key('g'), 5000);
    expect(handler.handle(key('d'), 5000 + GO_TO_WINDOW_MS + 1)).toBe(false);
    expect(ran).toEqual(['nav-tags']);
    // An unbound letter ends the sequence and goes on to its own key.
    handler.handle(key('g'), 9000);
    handler.handle(key('Shift'), 9001);
    expect(handler.handle(key('n'), 9002)).toBe(true);
    expect(actions.focusNewTask).toHaveBeenCalledOnce();
  });

  it('Ctrl+Backslash is consumed but does nothing in the compact layout', () => {
    const { handler, actions } = setup();
    vi.mocked(actions.isCompact).mockReturnValue(true);
    expect(handler.handle(key('\\', { ctrlKey: true, code: 'Backslash' }), 0)).toBe(true);
    expect(actions.togglePanel).not.toHaveBeenCalled();
    vi.mocked(actions.isCompact).mockReturnValue(false);
    handler.handle(key('\\', { ctrlKey: true, code: 'Backslash' }), 0);
    expect(actions.togglePanel).toHaveBeenCalledOnce();
  });

  it('Alt+arrows leave tree rows and column headers to their widgets', () => {
    const { handler, actions } = setup();
    document.body.innerHTML = '<div role="treegrid"><div role="row"><button id="r">row</button></div></div><div role="columnheader" id="h"></div>';
    expect(handler.handle(key('ArrowLeft', { altKey: true }, document.getElementById('r')), 0)).toBe(false);
    expect(handler.handle(key('ArrowRight', { altKey: true }, document.getElementById('h')), 0)).toBe(false);
    expect(handler.handle(key('ArrowLeft', { altKey: true, shiftKey: true }), 0)).toBe(false);
    expect(handler.handle(key('ArrowRight', { altKey: true }), 0)).toBe(true);
    expect(actions.navigateForward).toHaveBeenCalledOnce();
    expect(actions.navigateBack).not.toHaveBeenCalled();
  });
});

describe('undo and redo keys', () => {
  it.each([
    [key('z', { ctrlKey: true }), 'action-undo'],
    [key('Z', { ctrlKey: true }), 'action-undo'],
    [key('Z', { metaKey: true, shiftKey: true }), 'action-redo'],
    [key('z', { ctrlKey: true, shiftKey: true }), 'action-redo'],
    [key('y', { ctrlKey: true }), 'action-redo'],
    [key('y', { ctrlKey: true, shiftKey: true }), null],
    [key('z'), null],
  ])('%o gives %s', (event, id) => {
    expect(undoRedoCommandFor(event)).toBe(id);
  });

  it('leave every text entry to its own text undo', () => {
    for (const tag of ['input', 'textarea', 'rich'] as const) {
      expect(undoRedoCommandFor(key('z', { ctrlKey: true }, field(tag)))).toBeNull();
    }
  });
});

describe('the command registry', () => {
  it.each([
    ['one id', command('nav-daily'), { ...command('nav-daily'), label: 'second' }, 'Command "nav-daily" is registered twice'],
    ['the same keys', command('first', ['Ctrl', 'K']), command('second', ['Ctrl', 'K']), 'Commands "first" and "second" are both bound to Ctrl+K'],
  ])('refuses two commands under %s at once and keeps the first', (_name, first, second, message) => {
    registerCommand(first);
    expect(() => registerCommand(second)).toThrow(message);
    expect(getAvailableCommands().map((c) => c.label)).toEqual([first.label]);
  });

  it('offers a command only while its predicate holds', () => {
    let allowed = false;
    registerCommand({ ...command('a'), when: () => allowed });
    registerCommand(command('b'));
    expect(getAvailableCommands().map((c) => c.id)).toEqual(['b']);
    allowed = true;
    expect(getAvailableCommands().map((c) => c.id)).toEqual(['a', 'b']);
  });
});

describe('the shortcut table', () => {
  it.each([
    ['the same keys', [['a', { keys: ['Ctrl', 'K'] }], ['b', { keys: ['Ctrl', 'K'] }]], 'Shortcut Ctrl+K is bound to both "a" and "b"'],
    ['a letter in either case', [['a', { keys: ['N'] }], ['b', { keys: ['n'] }]], 'Shortcut n is bound to both "a" and "b"'],
    ['an alternative', [['a', { keys: ['Ctrl', 'Y'], alternatives: [['Ctrl', 'Shift', 'Z']] }], ['b', { keys: ['Ctrl', 'Shift', 'Z'] }]], 'Shortcut Ctrl+Shift+Z is bound to both "a" and "b"'],
  ] as const)('refuses two entries on %s', (_name, entries, message) => {
    const table = entries.map(([id, keys]) => [id, { owner: 'layout', stepsAside: 'never', ...keys }] as const);
    expect(() => assertDistinctKeys(table)).toThrow(message);
  });

  // What each key of the layout that is not a command does.
  const LAYOUT_ACTION: Partial<Record<ShortcutId, keyof LayoutKeyActions>> = {
    'focus-new-task': 'focusNewTask',
    'toggle-detail-panel': 'togglePanel',
    'navigate-back': 'navigateBack',
    'navigate-forward': 'navigateForward',
    'next-region': 'focusNextRegion',
  };
  const live = shortcutEntries.filter(([, shortcut]) => shortcut.owner !== 'widget');

  it.each(live.flatMap(([id, shortcut]) => keyCombinations(shortcut).map((keys) => [shortcutText(keys), id, keys] as const)))(
    '%s does what the table binds it to (%s)',
    (_text, id, keys) => {
      const { handler, actions } = setup();
      if (SHORTCUTS[id].owner === 'program') {
        expect(undoRedoCommandFor(press(keys))).toBe(id);
        return;
      }
      const handled = keys[0] === 'G' ? handler.handle(press(['G']), 0) && handler.handle(press(keys.slice(1)), 1) : handler.handle(press(keys), 0);
      expect(handled).toBe(true);
      const action = LAYOUT_ACTION[id];
      if (action) expect(actions[action]).toHaveBeenCalledOnce();
      else expect(ran).toEqual([id]);
    },
  );
});

describe('the keys the palette and the help show', () => {
  function fire(keys: readonly string[]): void {
    const { key, code, ctrlKey, shiftKey, altKey } = press(keys);
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key, code, ctrlKey, shiftKey, altKey, bubbles: true, cancelable: true }));
  }

  it('run, each as the palette shows it, its command through the keys the page listens to', () => {
    const wrapper = ({ children }: { children: ReactNode }) => createElement(SidebarProvider, { open: true, onOpenChange: () => {}, children });
    const { unmount } = renderHook(
      () => {
        useAppCommands();
        useGlobalShortcuts();
      },
      { wrapper },
    );
    const shown = getAvailableCommands().filter((command) => command.shortcut.length > 0);
    expect(shown).not.toEqual([]);
    for (const command of shown) {
      const action = vi.spyOn(command, 'action').mockImplementation(() => {});
      if (command.shortcut[0] === 'G') fire(['G']);
      fire(command.shortcut[0] === 'G' ? command.shortcut.slice(1) : command.shortcut);
      expect(action, shortcutText(command.shortcut)).toHaveBeenCalledOnce();
    }
    unmount();
  });

  it('are the help\'s rows, and each of the layout\'s or the program\'s is answered while a widget\'s is left alone', () => {
    act(() => useShortcutHelpStore.getState().setOpen(true));
    render(createElement(ShortcutHelpDialog));
    const rows = screen.getAllByRole('term').map((term) => [term.textContent, term.nextElementSibling?.textContent]);
    expect(rows).toEqual([
      ['New task', 'Type in the input, Enter'],
      ['Edit field', 'F2'],
      ['Cycle value', 'Space'],
      ['Clear field', 'Delete'],
      ['Undo', 'Ctrl+Z'],
      ['Redo', 'Ctrl+Y'],
      ['Search', 'Ctrl+K'],
      ['Toggle sidebar', 'Ctrl+B'],
      ['Switch regions', 'F6'],
    ]);
    const { handler } = setup();
    for (const [term, text] of rows.slice(1)) {
      const keys = (text ?? '').split('+');
      const entry = shortcutEntries.find(([, shortcut]) => shortcut.help === term);
      const answered = undoRedoCommandFor(press(keys)) !== null || handler.handle(press(keys), 0);
      expect(answered, String(term)).toBe(entry?.[1].owner !== 'widget');
    }
    act(() => useShortcutHelpStore.getState().setOpen(false));
  });
});
