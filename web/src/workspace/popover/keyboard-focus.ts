/**
 * Whether keyboard focus is being shown: the last input was a key rather than a pointer.
 * Focus is handed back after a close only then, so a mouse user's focus ring never jumps.
 */
let keyboard = false;

if (typeof document !== 'undefined') {
  document.addEventListener('keydown', () => (keyboard = true), true);
  document.addEventListener('pointerdown', () => (keyboard = false), true);
  document.addEventListener('mousedown', () => (keyboard = false), true);
}

export function isKeyboardFocusShown(): boolean {
  return keyboard;
}
