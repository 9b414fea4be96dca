import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { announce } from './announce';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

describe('announce', () => {
  it('puts two live logs first in the body and delivers the first message after 100 ms', () => {
    const other = document.createElement('p');
    document.body.prepend(other);
    announce('Detail panel opened');
    const container = document.querySelector('[data-slot="announcer"]');
    expect(document.body.firstElementChild).toBe(container);
    const logs = container?.querySelectorAll('[role="log"]') ?? [];
    expect(Array.from(logs, (log) => [log.getAttribute('aria-live'), log.getAttribute('aria-relevant')])).toEqual([
      ['assertive', 'additions'],
      ['polite', 'additions'],
    ]);
    expect(announced('polite')).toEqual([]);
    vi.advanceTimersByTime(100);
    expect(announced('polite')).toEqual(['Detail panel opened']);
    other.remove();
  });

  it('keeps messages that arrive while the logs settle in order behind the first', () => {
    announce('Editing due date');
    announce('Alarm', 'assertive');
    announce('Due date saved');
    expect(announced('polite')).toEqual([]);
    vi.advanceTimersByTime(100);
    expect(announced('polite')).toEqual(['Editing due date', 'Due date saved']);
    expect(announced('assertive')).toEqual(['Alarm']);
  });

  it('appends later messages at once to the log of their politeness and removes each after 7 s', () => {
    announce('one');
    vi.advanceTimersByTime(100);
    announce('two', 'assertive');
    announce('three');
    expect(announced('assertive')).toEqual(['two']);
    expect(announced('polite')).toEqual(['one', 'three']);
    vi.advanceTimersByTime(6999);
    expect(announced('assertive')).toEqual(['two']);
    vi.advanceTimersByTime(1);
    expect(announced('assertive')).toEqual([]);
    expect(announced('polite')).toEqual([]);
  });

  it('speaks names as text, never as markup', () => {
    announce('<img src=x onerror="window.hacked=1"> added to today');
    vi.advanceTimersByTime(100);
    const log = document.querySelector('[data-slot="announcer"] [aria-live="polite"]');
    expect(log?.querySelector('img')).toBeNull();
    expect(announced('polite')).toContain('<img src=x onerror="window.hacked=1"> added to today');
  });

  it('starts a new container when the old one was taken off the page', () => {
    announce('first');
    vi.advanceTimersByTime(100);
    document.querySelector('[data-slot="announcer"]')?.remove();
    announce('again');
    vi.advanceTimersByTime(100);
    expect(announced('polite')).toEqual(['again']);
  });
});
