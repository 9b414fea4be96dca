/** Order keys for items added at the end of a list of projects, tags or views. */
import { keyAfter } from './order-keys';

/**
 * A key after every given one. Rows made before keys existed may hold the empty text, which sorts
 * first and is no key to build on.
 */
export function positionAfterAll(positions: readonly (string | null | undefined)[]): string {
  let last: string | null = null;
  for (const position of positions) {
    if (position && (last === null || position > last)) last = position;
  }
  return keyAfter(last);
}
