import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAutosaveController, type AutosaveState } from './autosave';
import { createNoteSaver } from './note-saver';
import { conflictCopyKey } from './note-storage';
import { fakeOwner } from './testing/fake-owner';

beforeEach(() => {
  vi.useFakeTimers();
  window.localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
});

const ref = { entityType: 'task', entityId: 't/1' };

function recordStates(subscribe: (listener: () => void) => () => void, read: () => AutosaveState): AutosaveState[] {
  const seen: AutosaveState[] = [];
  subscribe(() => seen.push(read()));
  return seen;
}

describe('AutosaveController', () => {
  it('saves about every 5 s while typing steadily, and 500 ms after the typing stops', async () => {
    const saved: { at: number; value: string }[] = [];
    const start = Date.now();
    const controller = createAutosaveController({ save: async (value) => void saved.push({ at: Date.now() - start, value }) });
    for (let t = 0; t < 12000; t += 250) {
      controller.dirty(`text at ${t}`);
      await vi.advanceTimersByTimeAsync(250);
    }
    expect(saved.map((s) => s.at)).toEqual([5000, 10000]);
    await vi.advanceTimersByTimeAsync(500);
    expect(saved.at(-1)).toEqual({ at: 12250, value: 'text at 11750' });
    expect(controller.state()).toBe('saved');
    await vi.advanceTimersByTimeAsync(2000);
    expect(controller.state()).toBe('idle');
  });

  it('retries twice, 250 ms then 500 ms apart, then fails once per edit', async () => {
    const attempts: number[] = [];
    const onFailed = vi.fn();
    const start = Date.now();
    const controller = createAutosaveController({
      save: async () => {
        attempts.push(Date.now() - start);
        throw new Error('offline');
      },
      wait: 0,
      maxWait: 0,
      onFailed,
    });
    const states = recordStates(controller.subscribe, controller.state);
    controller.dirty('a');
    await vi.advanceTimersByTimeAsync(2000);
    expect(attempts).toEqual([0, 250, 750]);
    expect(states).toEqual(['dirty', 'saving', 'retrying', 'saving', 'retrying', 'saving', 'failed']);
    expect(onFailed).toHaveBeenCalledTimes(1);
    expect(onFailed).toHaveBeenCalledWith('offline');

    controller.dirty('ab');
    await vi.advanceTimersByTimeAsync(2000);
    expect(onFailed).toHaveBeenCalledTimes(2);
  });

  it('never runs two saves at once, and a newer edit ends the retries of an older one', async () => {
    let running = 0;
    let most = 0;
    let failFirst = true;
    const saved: string[] = [];
    const controller = createAutosaveController({
      save: async (value) => {
        running += 1;
        most = Math.max(most, running);
        await new Promise((resolve) => setTimeout(resolve, 100));
        running -= 1;
        if (failFirst) {
          failFirst = false;
          throw new Error('busy');
        }
        saved.push(value);
      },
      wait: 0,
      maxWait: 0,
    });
    controller.dirty('one');
    await vi.advanceTimersByTimeAsync(120);
    expect(controller.state()).toBe('retrying');
    controller.dirty('one two');
    controller.dirty('one two three');
    await vi.advanceTimersByTimeAsync(1000);
    expect(most).toBe(1);
    expect(saved).toEqual(['one two three']);
    expect(controller.state()).toBe('saved');
  });

  it('flush starts the pending save at once and resolves when it has settled; cancel drops it', async () => {
    const saved: string[] = [];
    const controller = createAutosaveController({ save: async (value) => void saved.push(value) });
    controller.dirty('kept');
    const flushed = controller.flush();
    await flushed;
    expect(saved).toEqual(['kept']);
    controller.dirty('dropped');
    controller.cancel();
    await vi.advanceTimersByTimeAsync(6000);
    expect(saved).toEqual(['kept']);
    expect(controller.state()).toBe('idle');
  });
});

describe('note saver', () => {
  it('chains each save on the version the one before it returned, so overlapping edits never conflict', async () => {
    const owner = fakeOwner({ value: 'start', version: 'v0' });
    owner.stored.version = 'v0';
    const saver = createNoteSaver({ owner, ref });
    saver.loaded('v0');
    owner.hold();
    saver.dirty('first');
    await vi.advanceTimersByTimeAsync(0);
    saver.dirty('second');
    await vi.advanceTimersByTimeAsync(0);
    saver.dirty('third');
    await vi.advanceTimersByTimeAsync(0);
    owner.release();
    await saver.flush();
    expect(owner.maxInFlight).toBe(1);
    expect(owner.saves).toEqual([
      { value: 'first', version: 'v0' },
      { value: 'third', version: 'v1' },
    ]);
    expect(saver.snapshot()).toEqual({ state: 'saved', conflict: false });
    expect(owner.stored).toEqual({ value: 'third', version: 'v2' });
  });

  it('reports a conflict only when another writer changed the note, keeping the refused text', async () => {
    const owner = fakeOwner();
    const onFailed = vi.fn();
    const saver = createNoteSaver({ owner, ref, onFailed });
    saver.loaded(null);
    saver.dirty('mine');
    await saver.flush();
    expect(saver.snapshot().conflict).toBe(false);

    owner.writeElsewhere('theirs');
    saver.dirty('mine, edited');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saver.snapshot()).toEqual({ state: 'failed', conflict: true });
    expect(onFailed).toHaveBeenCalledWith('CONFLICT');
    expect(window.localStorage.getItem(conflictCopyKey(ref))).toBe('mine, edited');
    expect(conflictCopyKey(ref)).toBe('rich-text-section-draft:task:t%2F1');
    expect(owner.stored.value).toBe('theirs');

    saver.dirty('   ');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saver.snapshot().conflict).toBe(true);
    expect(window.localStorage.getItem(conflictCopyKey(ref))).toBe('');

    saver.loaded(owner.stored.version);
    expect(saver.snapshot().conflict).toBe(false);
  });

  it('stores blank text as none', async () => {
    const owner = fakeOwner({ value: 'x', version: null });
    const saver = createNoteSaver({ owner, ref });
    saver.dirty(' \n\t ');
    await saver.flush();
    expect(owner.saves).toEqual([{ value: null, version: null }]);
  });

  it('counts as busy from the edit until its save has settled', async () => {
    const owner = fakeOwner();
    const saver = createNoteSaver({ owner, ref });
    expect(saver.busy()).toBe(false);
    owner.hold();
    saver.dirty('a');
    expect(saver.busy()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(saver.snapshot().state).toBe('saving');
    owner.release();
    await saver.flush();
    expect(saver.busy()).toBe(false);
  });
});
