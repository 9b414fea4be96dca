import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifyUndoDrawnFromKept, reloadAfterUndoDrawn } from './landed-rows';

const settle = async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
};

describe('reloads after an undo', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'requestAnimationFrame'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('go out at once when no list drew the undo from what it kept', async () => {
    const reload = vi.fn();
    reloadAfterUndoDrawn(reload);
    await settle();
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('wait for the frame that shows a row put back, then all go out, and the next undo is not held', async () => {
    const reloads = [vi.fn(), vi.fn()];
    notifyUndoDrawnFromKept();
    for (const reload of reloads) reloadAfterUndoDrawn(reload);
    await settle();
    for (const reload of reloads) expect(reload).not.toHaveBeenCalled();

    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(1);
    await settle();
    for (const reload of reloads) expect(reload).toHaveBeenCalledTimes(1);

    const later = vi.fn();
    reloadAfterUndoDrawn(later);
    await settle();
    expect(later).toHaveBeenCalledTimes(1);
  });
});
