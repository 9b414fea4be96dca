/** Order keys for items added at the end of a list of projects, tags or views. */
import { keyAfter, lastOrderKey } from './order-keys';

/**
 * A key after every given one. Rows made before keys existed may hold the empty text, which sorts
 * first and is no key to build on; a key that does not parse counts as missing too.
 */
export function positionAfterAll(positions: readonly (string | null | undefined)[]): string {
  return keyAfter(lastOrderKey(positions));
}
