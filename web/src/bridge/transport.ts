/** One way for the interface to reach a command host. */
export interface Transport {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Host events; transports without events leave this out. */
  listen?(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}
