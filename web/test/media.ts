/** A controllable stand-in for window.matchMedia (jsdom has none). */
export interface MediaState {
  width: number;
  dark: boolean;
  reducedMotion: boolean;
  coarse: boolean;
  touchOnly: boolean;
}

const initial: MediaState = { width: 1280, dark: false, reducedMotion: false, coarse: false, touchOnly: false };
let state: MediaState = { ...initial };
const lists = new Set<FakeMediaQueryList>();

function evaluate(query: string): boolean {
  const maxWidth = /^\(max-width:\s*(\d+)px\)$/.exec(query);
  if (maxWidth) return state.width <= Number(maxWidth[1]);
  switch (query) {
    case '(prefers-color-scheme: dark)':
      return state.dark;
    case '(prefers-reduced-motion: reduce)':
      return state.reducedMotion;
    case '(pointer: coarse)':
      return state.coarse;
    case '(any-pointer: coarse) and (not (any-pointer: fine))':
      return state.touchOnly;
    default:
      return false;
  }
}

class FakeMediaQueryList extends EventTarget {
  onchange: ((event: Event) => void) | null = null;
  private last: boolean;
  constructor(readonly media: string) {
    super();
    this.last = evaluate(media);
  }
  get matches(): boolean {
    return evaluate(this.media);
  }
  addListener(listener: (event: Event) => void): void {
    this.addEventListener('change', listener);
  }
  removeListener(listener: (event: Event) => void): void {
    this.removeEventListener('change', listener);
  }
  notify(): void {
    const now = this.matches;
    if (now === this.last) return;
    this.last = now;
    const event = new Event('change');
    this.onchange?.(event);
    this.dispatchEvent(event);
  }
}

export function installMediaFake(): void {
  Object.defineProperty(window, 'matchMedia', {
    configurable: true,
    writable: true,
    value: (query: string) => {
      const list = new FakeMediaQueryList(query);
      lists.add(list);
      return list;
    },
  });
}

export function setMedia(change: Partial<MediaState>): void {
  state = { ...state, ...change };
  for (const list of lists) list.notify();
}

export function resetMedia(): void {
  setMedia(initial);
  lists.clear();
}
