// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearCommands, getAvailableCommands, registerCommand, type PaletteCommand } from './command-registry';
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

function setup() {
  ran.length = 0;
  for (const c of [
    command('action-palette'),
    command('action-search'),
    command('action-help'),
    command('action-sidebar'),
    command('action-report-bug'),
    command('nav-daily', ['G', 'D']),
    command('nav-tags', ['G', 'T']),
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

  it('"g" then a letter goes where the registry says, only within the window', () => {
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
  it('keeps one entry per id, warning once when an id comes again', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    registerCommand(command('nav-daily'));
    registerCommand({ ...command('nav-daily'), label: 'second' });
    expect(warn).toHaveBeenCalledOnce();
    expect(warn).toHaveBeenCalledWith('Command "nav-daily" registered twice — overwriting');
    expect(getAvailableCommands().map((c) => c.label)).toEqual(['second']);
    warn.mockRestore();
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
