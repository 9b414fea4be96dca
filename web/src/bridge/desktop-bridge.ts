import type { Transport } from './transport';

/** What the desktop program defines on the page before the interface loads. */
export interface DesktopIpc {
  invoke(command: string, args: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __KESTROW_IPC__?: DesktopIpc;
  }
}

export function desktopIpc(): DesktopIpc | undefined {
  return typeof window === 'undefined' ? undefined : window.__KESTROW_IPC__;
}

export function desktopTransport(ipc: DesktopIpc): Transport {
  return {
    invoke: (command, args) => ipc.invoke(command, args),
    listen: (event, handler) => ipc.listen(event, handler),
  };
}
