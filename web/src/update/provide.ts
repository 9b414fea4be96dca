import { provideBootNeighbours } from '../boot/neighbours';
import { compareMarkerVersion, parseMarker } from './markers';
import { confirmUpdateSuccess } from './update-cycle';

/**
 * The start reads the pending-update marker with these. The update check itself stays off until
 * the program has an updater to ask.
 */
export function provideUpdateMarkers(): void {
  provideBootNeighbours({ parseMarker, compareMarkerVersion, confirmUpdateSuccess });
}
