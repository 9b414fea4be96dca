import { afterEach, describe, expect, it, vi } from 'vitest';
import { installBrowserOnlyTransport, installTransport, invoke, isDesktopShell, listen } from './invoke';
import { normalizeHostError } from './host-error';

afterEach(() => {
  delete window.__KESTROW_IPC__;
});

function fakeIpc(reply: (command: string, args: object) => Promise<unknown>) {
  const listeners = new Map<string, (payload: unknown) => void>();
  const ipc = {
    invoke: vi.fn(reply),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    }),
  };
  return { ipc, listeners };
}

describe('invoke', () => {
  it('goes to the desktop bridge when it is on the page, passing command and arguments', async () => {
    const { ipc } = fakeIpc(async () => 'beta');
    window.__KESTROW_IPC__ = ipc;
    expect(isDesktopShell()).toBe(true);
    await expect(invoke('get_compiled_channel', {})).resolves.toBe('beta');
    await invoke('plugin:window|destroy', { label: 'main' });
    expect(ipc.invoke).toHaveBeenLastCalledWith('plugin:window|destroy', { label: 'main' });
  });

  it.each([
    ['an error object', { kind: 'not_found', path: 'kestrow-beta.db' }],
    ['a plain text', 'Command x not allowed by ACL'],
  ])('rejects with %s exactly as the host sent it', async (_name, error) => {
    window.__KESTROW_IPC__ = fakeIpc(() => Promise.reject(error)).ipc;
    await expect(invoke('create_backup', { filename: 'a.db', dbName: 'kestrow-beta.db' })).rejects.toBe(error);
  });

  it('without a bridge, refuses every command until the data layer installs its in-page transport', async () => {
    expect(isDesktopShell()).toBe(false);
    const select = { db: 'sqlite:kestrow-beta.db', operation: 'tasks.select_tasks_6', params: [] };
    await expect(invoke('db_select', select)).rejects.toBe('db_select is not available in the browser-only mode');
    const browser = { invoke: vi.fn(async () => []) };
    installBrowserOnlyTransport(browser);
    await expect(invoke('db_select', select)).resolves.toEqual([]);
    expect(browser.invoke).toHaveBeenCalledWith('db_select', select);
  });

  it('prefers an installed transport and restores the previous choice', async () => {
    window.__KESTROW_IPC__ = fakeIpc(async () => 'from bridge').ipc;
    const restore = installTransport({ invoke: async (command) => `test:${command}` });
    await expect(invoke('get_compiled_channel')).resolves.toBe('test:get_compiled_channel');
    restore();
    await expect(invoke('get_compiled_channel')).resolves.toBe('from bridge');
  });

  it('turns a transport that throws synchronously into a rejection', async () => {
    const restore = installTransport({
      invoke: () => {
        throw new Error('bridge gone');
      },
    });
    await expect(invoke('db_close', { db: 'sqlite:kestrow-beta.db' })).rejects.toThrow('bridge gone');
    restore();
  });

  it('listens through the bridge and does nothing where the transport has no events', async () => {
    const { ipc, listeners } = fakeIpc(async () => null);
    window.__KESTROW_IPC__ = ipc;
    const handler = vi.fn();
    const unlisten = await listen('window:close-requested', handler);
    listeners.get('window:close-requested')?.({});
    expect(handler).toHaveBeenCalledTimes(1);
    unlisten();
    expect(listeners.has('window:close-requested')).toBe(false);

    delete window.__KESTROW_IPC__;
    const restore = installTransport({ invoke: async () => null });
    await expect(listen('window:close-requested', handler)).resolves.toBeTypeOf('function');
    restore();
  });
});

describe('normalizeHostError', () => {
  it.each([
    ['plain text', 'unknown operation: "x"', { kind: 'text', message: 'unknown operation: "x"', fields: {} }],
    [
      'error object',
      { kind: 'io', reason: 'disk full' },
      { kind: 'io', message: 'io: disk full', fields: { reason: 'disk full' } },
    ],
    [
      'serialised error object',
      '{"kind":"send_failed","reason":"timeout","permanent":false}',
      { kind: 'send_failed', message: 'send_failed: timeout', fields: { reason: 'timeout', permanent: false } },
    ],
    ['object without detail', { kind: 'cancelled' }, { kind: 'cancelled', message: 'cancelled', fields: {} }],
    ['text that only starts with a brace', '{not json', { kind: 'text', message: '{not json', fields: {} }],
    ['JSON object without kind', '{"a":1}', { kind: 'text', message: '{"a":1}', fields: {} }],
    ['Error', new Error('boom'), { kind: 'error', message: 'boom', fields: {} }],
    ['undefined', undefined, { kind: 'unknown', message: 'unknown error', fields: {} }],
    ['object without kind', { code: 5 }, { kind: 'unknown', message: '{"code":5}', fields: {} }],
    [
      'message object without kind',
      { message: 'timed out', url: 'https://feed.test/x' },
      { kind: 'unknown', message: 'timed out', fields: { url: 'https://feed.test/x' } },
    ],
  ])('reads %s', (_name, value, expected) => {
    expect(normalizeHostError(value)).toEqual(expected);
  });
});
