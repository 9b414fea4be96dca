import { afterEach, beforeEach, expect, it, vi } from 'vitest';

let frames: FrameRequestCallback[] = [];

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers();
  frames = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
  vi.spyOn(console, 'info').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
});

function drawFrame(): void {
  const due = frames;
  frames = [];
  for (const callback of due) callback(performance.now());
}

it('runs start-up work after the frame that shows the first screen, and once', async () => {
  const { markFirstScreenDrawn, whenFirstScreenDrawn } = await import('./first-screen');
  const early = vi.fn();
  whenFirstScreenDrawn(early);
  markFirstScreenDrawn('daily');
  markFirstScreenDrawn('daily');
  drawFrame();
  vi.runAllTimers();
  expect(early).not.toHaveBeenCalled();
  drawFrame();
  expect(console.info).toHaveBeenCalledTimes(1);
  expect(early).not.toHaveBeenCalled();
  vi.runAllTimers();
  expect(early).toHaveBeenCalledTimes(1);

  const late = vi.fn();
  whenFirstScreenDrawn(late);
  vi.runAllTimers();
  expect(late).toHaveBeenCalledTimes(1);
  expect(early).toHaveBeenCalledTimes(1);
});

it('holds start-up work while no first screen is drawn', async () => {
  const { whenFirstScreenDrawn } = await import('./first-screen');
  const work = vi.fn();
  whenFirstScreenDrawn(work);
  vi.runAllTimers();
  drawFrame();
  expect(work).not.toHaveBeenCalled();
});
