import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { TimeGapTier } from '../../shell/navigation/time-gap-store';
import { WelcomeBackFlow, WelcomeBackStart } from './WelcomeBackFlow';

vi.mock('../../services/analytics', () => ({ captureAnalyticsEvent: vi.fn(() => Promise.resolve()) }));
vi.mock('./WhatsActiveList', () => ({ WhatsActiveList: () => <p>the list</p> }));

const noop = () => {};

describe('the welcome-back start step', () => {
  it.each([
    ['medium', 'Welcome back. How would you like to start?', ['Plan my day', 'Just dive in', "What's active?"]],
    ['long', 'Welcome back. How would you like to start?', ["What's active?", 'Plan my day', 'Just dive in']],
    ['extended', "Welcome back. Let's start simple.", ["What's active?", 'Plan my day']],
  ] as const)('for a %s gap', (tier, title, buttons) => {
    render(<WelcomeBackStart tier={tier as TimeGapTier} onWhatsActive={noop} onPlan={noop} onDiveIn={noop} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(title);
    expect(screen.getAllByRole('button').map((button) => button.textContent).filter((text) => buttons.includes(text as never))).toEqual(buttons);
    if (tier !== 'extended') expect(document.activeElement?.textContent).toBe(buttons[0]);
    else expect(screen.queryByRole('button', { name: 'Just dive in' })).toBeNull();
  });
});

describe('the welcome-back flow', () => {
  it("goes to what's active and back, and completes once on dive in", () => {
    const onComplete = vi.fn();
    render(<WelcomeBackFlow gapResult={{ tier: 'long', gapMs: 0, lastOpenedAt: null, isFirstLaunch: false }} onComplete={onComplete} />);
    fireEvent.click(screen.getByRole('button', { name: "What's active?" }));
    expect(screen.getByText('the list')).toBeTruthy();
    // The header's history control shares the name and is disabled on a fresh start.
    const back = screen.getAllByRole('button', { name: 'Go back' }).find((button) => !(button as HTMLButtonElement).disabled);
    fireEvent.click(back as HTMLElement);
    fireEvent.click(screen.getByRole('button', { name: 'Just dive in' }));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });
});
