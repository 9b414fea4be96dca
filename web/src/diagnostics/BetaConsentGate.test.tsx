import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport } from '../bridge/invoke';
import { BetaConsentGate, CONSENT_WRITE_FAILED, makeInstallId } from './BetaConsentGate';
import { preferencesStore } from '../services/preferences-store';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const initial = preferencesStore.getState();

let commands: string[] = [];
let restoreTransport = () => {};

beforeEach(() => {
  commands = [];
  restoreTransport = installTransport({
    invoke(command) {
      commands.push(command);
      return Promise.resolve(null);
    },
  });
});

afterEach(() => {
  restoreTransport();
  preferencesStore.setState(initial, true);
});

describe('the consent gate', () => {
  it('stores the agreement after failed tries with the last try\u2019s new install id', async () => {
    const writes: Record<string, unknown>[] = [];
    let failures = 2;
    preferencesStore.setState({
      updatePreferences: vi.fn(async (fields: Record<string, unknown>) => {
        writes.push(fields);
        if (failures-- > 0) throw new Error('database is locked');
      }),
    });
    const user = userEvent.setup();
    render(<BetaConsentGate />);
    expect(screen.getByRole('heading', { name: 'Before you start the beta' })).toHaveFocus();
    const agree = screen.getByRole('button', { name: 'Agree and continue' });
    await user.click(agree);
    expect(await screen.findByText(CONSENT_WRITE_FAILED)).toBeInTheDocument();
    await user.click(agree);
    await user.click(agree);
    expect(screen.queryByText(CONSENT_WRITE_FAILED)).toBeNull();
    expect(writes).toHaveLength(3);
    const ids = writes.map((w) => w['analytics_install_id']);
    expect(new Set(ids).size).toBe(3);
    for (const write of writes) {
      expect(Object.keys(write)).toEqual(['analytics_agreed_at', 'analytics_install_id', 'analytics_enabled']);
      expect(write['analytics_install_id']).toMatch(UUID_V4);
      expect(write['analytics_enabled']).toBe(1);
      expect(new Date(String(write['analytics_agreed_at'])).toISOString()).toBe(write['analytics_agreed_at']);
    }
  });

  it('closes the program only after removing the crash marker, and writes nothing', async () => {
    const updatePreferences = vi.fn();
    preferencesStore.setState({ updatePreferences });
    const user = userEvent.setup();
    render(<BetaConsentGate />);
    await user.click(screen.getByRole('button', { name: 'Not for me' }));
    expect(screen.getByRole('heading', { name: /No problem/ })).toHaveFocus();
    await user.click(screen.getByRole('button', { name: 'Close the app' }));
    await vi.waitFor(() => expect(commands).toEqual(['clear_crash_marker', 'plugin:process|exit']));
    expect(updatePreferences).not.toHaveBeenCalled();
  });

  it('makes a version 4 id from the random source when the page has no UUID generator', () => {
    const randomUUID = crypto.randomUUID;
    Object.defineProperty(crypto, 'randomUUID', { value: undefined, configurable: true });
    try {
      expect(makeInstallId()).toMatch(UUID_V4);
    } finally {
      Object.defineProperty(crypto, 'randomUUID', { value: randomUUID, configurable: true });
    }
  });
});
