import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import { forgetGridViews } from './src/workspace/grid/grid-view-memory';
import { installMediaFake, resetMedia } from './test/media';

installMediaFake();

// Component tests that write through the command runner wait on a real database; on a busy
// machine a round trip can take seconds. The limit only guards against a hang.
configure({ asyncUtilTimeout: 10000 });

// jsdom has no PointerEvent; the divider reads pointerId and clientX from it.
if (typeof window.PointerEvent === 'undefined') {
  class PointerEventFake extends MouseEvent {
    readonly pointerId: number;
    readonly pointerType: string;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 0;
      this.pointerType = init.pointerType ?? 'mouse';
    }
  }
  Object.defineProperty(window, 'PointerEvent', { configurable: true, writable: true, value: PointerEventFake });
}

afterEach(() => {
  cleanup();
  resetMedia();
  forgetGridViews();
  // Each test starts with no announcer, as a fresh page does.
  document.querySelector('[data-slot="announcer"]')?.remove();
});
