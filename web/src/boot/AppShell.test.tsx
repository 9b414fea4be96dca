import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../test/stores';
import { installTransport } from '../shell/bridge/invoke';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { AppShell, CLOSE_REQUESTED_EVENT } from './AppShell';
import { provideBootNeighbours } from './neighbours';

let commands: string[] = [];
let closeRequested: (() => void) | null = null;
let restore: Array<() => void> = [];

beforeEach(() => {
  commands = [];
  closeRequested = null;
  resetShellStores();
  restore = [
    installTransport({
      invoke(command) {
        commands.push(command);
        return Promise.resolve(null);
      },
      listen(event, handler) {
        if (event === CLOSE_REQUESTED_EVENT) closeRequested = () => handler({});
        return Promise.resolve(() => {
          closeRequested = null;
        });
      },
    }),
  ];
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  for (const undo of restore.reverse()) undo();
});

async function requestClose() {
  await vi.waitFor(() => expect(closeRequested).not.toBeNull());
  await act(async () => closeRequested?.());
}

describe('the window-close guard', () => {
  it('ends the session and destroys the window when nothing is unsaved', async () => {
    const ended: unknown[] = [];
    restore.push(
      provideBootNeighbours({
        getSessionStartedAt: () => 1234,
        endSession: async (options) => {
          ended.push({ intercepted: options.intercepted, startedAt: options.sessionStartedAtMs });
          await options.destroy();
        },
      }),
    );
    render(<AppShell />);
    await requestClose();
    expect(ended).toEqual([{ intercepted: false, startedAt: 1234 }]);
    expect(commands).toContain('plugin:window|destroy');
  });

  it('holds the close while there are unsaved changes, and leaving closes without ending the session', async () => {
    const endSession = vi.fn();
    restore.push(provideBootNeighbours({ endSession }));
    const user = userEvent.setup();
    render(<AppShell />);
    act(() => useNavigationStore.getState().setUnsavedChangesActive(true));
    await requestClose();
    expect(useNavigationStore.getState().unsavedChangesIntent).toEqual({ kind: 'close' });
    expect(commands).not.toContain('plugin:window|destroy');

    await user.click(await screen.findByRole('button', { name: 'Stay here' }));
    expect(useNavigationStore.getState().unsavedChangesIntent).toBeNull();
    expect(commands).not.toContain('plugin:window|destroy');

    await requestClose();
    await user.click(await screen.findByRole('button', { name: 'Discard and leave' }));
    await vi.waitFor(() => expect(commands).toContain('plugin:window|destroy'));
    expect(endSession).not.toHaveBeenCalled();
  });

  it('stops listening when the frame goes away, also before the registration has finished', async () => {
    const { unmount } = render(<AppShell />);
    expect(closeRequested).not.toBeNull();
    unmount();
    await vi.waitFor(() => expect(closeRequested).toBeNull());
  });
});
