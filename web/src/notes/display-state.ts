export type DisplayState = 'full' | 'peek' | 'collapsed';

export const DISPLAY_STATE_PREFERENCE_KEY = 'rich_text_section_state';

export function initialDisplayState(supported: readonly DisplayState[]): DisplayState {
  return supported.includes('collapsed') ? 'collapsed' : (supported[0] ?? 'full');
}

/** The state after the current one, in the order offered; after the last comes the first. */
export function nextDisplayState(current: DisplayState, supported: readonly DisplayState[]): DisplayState {
  const at = supported.indexOf(current);
  if (at < 0) return supported[0] ?? current;
  return supported[(at + 1) % supported.length] ?? current;
}

export function asSupportedState(stored: string | null, supported: readonly DisplayState[]): DisplayState | null {
  return supported.find((state) => state === stored) ?? null;
}

/** Where an outline jump shows the note when the editor is not on screen. */
export function jumpDisplayState(supported: readonly DisplayState[]): DisplayState | null {
  if (supported.includes('peek')) return 'peek';
  return supported.find((state) => state !== 'collapsed') ?? null;
}
