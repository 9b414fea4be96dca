import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternalUrl } from './process';

afterEach(() => {
  delete (window as { __KESTROW_IPC__?: unknown }).__KESTROW_IPC__;
});

describe('opening an address outside the program', () => {
  it.each(['mailto:support@kestrow.example', 'javascript:alert(1)', 'not an address', 'file:///etc/passwd'])(
    'ignores %s',
    (address) => {
      const open = vi.spyOn(window, 'open').mockImplementation(() => null);
      openExternalUrl(address);
      expect(open).not.toHaveBeenCalled();
    },
  );

  it('opens http and https addresses in a new context without an opener in the browser', () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    openExternalUrl('https://kestrow.example/privacy');
    expect(open).toHaveBeenCalledWith('https://kestrow.example/privacy', '_blank', 'noopener,noreferrer');
  });

  it('hands them to the opener service inside the desktop program', () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    Object.defineProperty(window, '__KESTROW_IPC__', { value: { invoke, listen: vi.fn() }, configurable: true });
    openExternalUrl('http://kestrow.example/');
    expect(invoke).toHaveBeenCalledWith('plugin:opener|open_url', { url: 'http://kestrow.example/' });
  });
});
