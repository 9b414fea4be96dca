import type { Transport } from '../../shell/bridge/transport';

/** Stands in until the in-page database exists; every command fails plainly. */
export const browserOnlyTransport: Transport = {
  invoke: () => Promise.reject('browser-only database not available yet'),
};
