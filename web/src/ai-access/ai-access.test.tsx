import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../services/testing/fake-host';
import { loadServices, type Services } from '../diagnostics/testing/services';


let host: FakeHost;
let s: Services;
let ai: typeof import('./AiAccessSection') & typeof import('./AiAccessSettings') & typeof import('./AiAccessSetupHelp') & typeof import('./ai-access-texts');
let toasts: typeof import('../shell/notices/toast-store');
let row: Record<string, unknown>;

const HOLDS = { state: 'holds' };
const ALL_HOLD = { checks: [HOLDS, HOLDS, HOLDS] };

async function start(options: { platform?: string; status?: unknown; startCommand?: () => unknown } = {}) {
  host = createFakeHost();
  row = { id: 1, ai_access_enabled: 0, ai_last_contact_at: null };
  host.answer('plugin:os|platform', () => options.platform ?? 'linux');
  host.answer('check_ai_access_status', () => options.status ?? ALL_HOLD);
  host.answer('get_mcp_start_command', options.startCommand ?? (() => '"/opt/kestrow/node-runtime" "/opt/kestrow/mcp-server/index.js" "/home/me/kestrow-beta.db"'));
  s = await loadServices(host);
  await (await import('../data')).initDatabase({
    select: (operation) => Promise.resolve((operation === 'preferences.select_user_preferences' ? [row] : []) as never),
    execute: (_operation, params = [], identifiers) => {
      if (identifiers?.key) row = { ...row, [identifiers.key]: params[0] };
      return Promise.resolve({ rowsAffected: 1 });
    },
    close: () => Promise.resolve(),
  });
  ai = { ...(await import('./AiAccessSection')), ...(await import('./AiAccessSettings')), ...(await import('./AiAccessSetupHelp')), ...(await import('./ai-access-texts')) };
  toasts = await import('../shell/notices/toast-store');
  await s.store.preferencesStore.getState().hydrate().catch(() => {});
}

function statusCalls(): number {
  return host.callsOf('check_ai_access_status').length;
}

afterEach(() => {
  vi.useRealTimers();
});

describe('AI access settings', () => {
  beforeEach(async () => {
    await start();
  });

  it('while off: the off headline, the not-checked lines, and no check is run', async () => {
    render(<ai.AiAccessSettings />);
    await act(() => Promise.resolve());
    expect(screen.getByText("AI access is off. Kestrow won't answer your AI app until you turn it on.")).toBeInTheDocument();
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      "We haven't checked whether Kestrow is set up in your AI app's settings file.",
      "We haven't checked whether everything your AI app needs in order to start Kestrow is there.",
      "We haven't tried starting Kestrow's AI access.",
    ]);
    expect(screen.getByText("We're not receiving anything while AI access is off.")).toBeInTheDocument();
    expect(screen.queryByText(/turn AI access off/)).toBeNull();
    expect(statusCalls()).toBe(0);
  });

  it('turning the switch on checks at once', async () => {
    const user = userEvent.setup();
    render(<ai.AiAccessSection />);
    const toggle = await screen.findByRole('switch', { name: 'Allow AI access' });
    expect(toggle).not.toBeChecked();
    await user.click(toggle);
    await waitFor(() => expect(statusCalls()).toBe(1));
    expect(await screen.findByText('AI access is on.')).toBeInTheDocument();
    expect(screen.getByRole('switch', { name: 'Allow AI access' })).toBeChecked();
    expect(screen.getByText("Kestrow's AI access starts and answers.")).toBeInTheDocument();
    // Every check holds, but nothing was heard from the AI app yet.
    expect(screen.getByText("We haven't received anything from your AI app yet.")).toBeInTheDocument();
    expect(screen.getByText("You can turn AI access off if you'd rather not see this.")).toBeInTheDocument();
  });

  it('a burst of focus changes fetches once, three seconds after the last', async () => {
    row.ai_access_enabled = 1;
    row.ai_last_contact_at = '2026-03-03T10:00:00.000Z';
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    render(<ai.AiAccessSettings />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(statusCalls()).toBe(1);
    expect(screen.getByText('We last heard from your AI app on 3 March 2026.')).toBeInTheDocument();
    expect(screen.queryByText(/turn AI access off/)).toBeNull();
    act(() => void window.dispatchEvent(new Event('focus')));
    await act(() => vi.advanceTimersByTimeAsync(2000));
    act(() => void window.dispatchEvent(new Event('focus')));
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(statusCalls()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(statusCalls()).toBe(2);
  });

  it('a failing check shows its detail and the hint', async () => {
    row.ai_access_enabled = 1;
    row.ai_last_contact_at = '2026-03-03T10:00:00.000Z';
    host.answer('check_ai_access_status', () => ({
      checks: [HOLDS, { state: 'doesnt-hold', detail: 'We couldn\'t confirm that what your AI app needs in order to start Kestrow can be trusted to run.' }, { state: 'not-checked' }],
    }));
    render(<ai.AiAccessSettings />);
    expect(await screen.findByText("We couldn't confirm that what your AI app needs in order to start Kestrow can be trusted to run.")).toBeInTheDocument();
    expect(screen.getByText("You can turn AI access off if you'd rather not see this.")).toBeInTheDocument();
    expect(ai.checkLineText(2, { state: 'doesnt-hold' })).toBe("Kestrow's AI access didn't answer when we tried it.");
  });
});

describe('the set-up help', () => {
  it('copies the prompt once the start command is there, and shows what it includes', async () => {
    await start();
    const user = userEvent.setup();
    const clipboard = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
    render(<ai.AiAccessSetupHelp />);
    await waitFor(() => expect(host.callsOf('get_mcp_start_command')).toHaveLength(1));
    expect(host.callsOf('get_mcp_start_command')[0]?.args).toEqual({ dbFileName: 'kestrow-beta.db' });
    await user.click(screen.getByRole('button', { name: 'Copy what your AI app needs' }));
    expect(clipboard).toHaveBeenCalledWith(expect.stringMatching(/Then tell me to restart you\.\n\n"\/opt\/kestrow\/node-runtime"/));
    expect(toasts.useToastStore.getState().current?.message).toBe('Copied.');
    const show = screen.getByRole('button', { name: 'Show what this includes' });
    await user.click(show);
    expect(screen.getByRole('button', { name: 'Hide what this includes' })).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByText(/Your database file: kestrow-beta\.db/)).toBeInTheDocument();
  });

  it('refuses to copy before the start command arrived', async () => {
    let answer: (value: string) => void = () => {};
    await start({ startCommand: () => new Promise((resolve) => (answer = resolve)) });
    const user = userEvent.setup();
    const clipboard = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
    render(<ai.AiAccessSetupHelp />);
    await user.click(screen.getByRole('button', { name: 'Copy what your AI app needs' }));
    expect(clipboard).not.toHaveBeenCalled();
    expect(toasts.useToastStore.getState().current?.message).toBe("Couldn't copy. Try again.");
    answer('"x"');
  });

  it('offers to try again when the start command is unavailable', async () => {
    let fail = true;
    await start({
      startCommand: () => {
        if (fail) throw 'get_mcp_start_command: node-runtime is missing';
        return '"a" "b" "c"';
      },
    });
    const user = userEvent.setup();
    render(<ai.AiAccessSetupHelp />);
    expect(await screen.findByText(/Reinstalling from kestrow\.example is the best first step\./)).toBeInTheDocument();
    fail = false;
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: 'Copy what your AI app needs' })).toBeInTheDocument();
  });
});

describe('platforms', () => {
  it('on a phone: only the sentence about desktop systems', async () => {
    await start({ platform: 'ios' });
    render(<ai.AiAccessSection />);
    expect(await screen.findByText(ai.NOT_ON_MOBILE)).toBeInTheDocument();
    expect(screen.queryByRole('switch')).toBeNull();
    expect(statusCalls()).toBe(0);
  });

  it('formats the last contact date in British English', () => {
    expect(ai.formatContactDate('2026-01-09T12:00:00.000Z')).toBe('9 January 2026');
  });
});
