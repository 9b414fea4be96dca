import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../test/stores';
import { installTransport } from '../bridge/invoke';
import { createNoteSaver } from '../notes/note-saver';
import { acquireNoteSaver, registerOpenEditor, releaseNoteSaver } from '../notes/open-notes';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { AppShell, CLOSE_REQUESTED_EVENT } from './AppShell';
import { fakeFrame } from '../shell/testing/frame';
import { fakeParts } from './testing';

const parts = fakeParts();
const frame = fakeFrame();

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
  it('destroys the window when nothing is unsaved', async () => {
    render(<AppShell parts={parts} frame={frame} />);
    await requestClose();
    await vi.waitFor(() => expect(commands).toContain('plugin:window|destroy'));
  });

  it('holds the close while there are unsaved changes, puts the crash marker back, and leaving closes the window', async () => {
    const user = userEvent.setup();
    render(<AppShell parts={parts} frame={frame} />);
    act(() => useNavigationStore.getState().setUnsavedChangesActive(true));
    await requestClose();
    expect(useNavigationStore.getState().unsavedChangesIntent).toEqual({ kind: 'close' });
    // The native side removed the marker at the close request; the held close sets it again.
    await vi.waitFor(() => expect(commands).toContain('set_crash_marker'));
    expect(commands).not.toContain('plugin:window|destroy');

    await user.click(await screen.findByRole('button', { name: 'Stay here' }));
    expect(useNavigationStore.getState().unsavedChangesIntent).toBeNull();
    expect(commands).not.toContain('plugin:window|destroy');

    await requestClose();
    await user.click(await screen.findByRole('button', { name: 'Discard and leave' }));
    await vi.waitFor(() => expect(commands).toContain('plugin:window|destroy'));
  });

  it('stops listening when the frame goes away, also before the registration has finished', async () => {
    const { unmount } = render(<AppShell parts={parts} frame={frame} />);
    expect(closeRequested).not.toBeNull();
    unmount();
    await vi.waitFor(() => expect(closeRequested).toBeNull());
  });
});

describe('a close with a note still being typed', () => {
  function openNote(save: (value: string | null) => Promise<{ rowsAffected: number; newVersion: string | null }>) {
    const ref = { entityType: 'task', entityId: 'close-guard-note' };
    const saver = acquireNoteSaver(ref, () =>
      createNoteSaver({ owner: { load: () => Promise.resolve({ value: null, version: 'v1' }), save }, ref, retries: 0 }),
    );
    saver.loaded('v1');
    let typed: string | null = 'the last words';
    const stop = registerOpenEditor({
      isPending: () => typed !== null,
      flush() {
        if (typed !== null) saver.dirty(typed);
        typed = null;
      },
    });
    restore.push(() => {
      stop();
      releaseNoteSaver(saver);
    });
  }

  it('saves the note first, then closes the window', async () => {
    const saved: Array<string | null> = [];
    openNote((value) => {
      saved.push(value);
      commands.push('note saved');
      return Promise.resolve({ rowsAffected: 1, newVersion: 'v2' });
    });
    render(<AppShell parts={parts} frame={frame} />);
    await requestClose();
    await vi.waitFor(() => expect(commands).toContain('plugin:window|destroy'));
    expect(saved).toEqual(['the last words']);
    expect(commands.indexOf('note saved')).toBeLessThan(commands.indexOf('plugin:window|destroy'));
  });

  it('asks instead of closing when the note cannot be saved', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    openNote(() => Promise.reject(new Error('disk full')));
    render(<AppShell parts={parts} frame={frame} />);
    await requestClose();
    await vi.waitFor(() => expect(useNavigationStore.getState().unsavedChangesIntent).toEqual({ kind: 'close' }));
    await vi.waitFor(() => expect(commands).toContain('set_crash_marker'));
    expect(commands).not.toContain('plugin:window|destroy');
  });
});
