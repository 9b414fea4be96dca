/**
 * Loads the diagnostics services as a fresh page would: module state starts empty, and the
 * bridge they call goes to the given transport.
 */
import { vi } from 'vitest';
import type { Transport } from '../../bridge/transport';

export const INSTALL_ID = '0190a3b4-1c2d-7e8f-9a0b-1c2d3e4f5a6b';

export async function loadServices(transport: Transport, options: { desktop?: boolean } = {}) {
  vi.resetModules();
  const bridge = await import('../../bridge/invoke');
  bridge.installTransport(transport);
  if (options.desktop ?? true) {
    // The bridge object marks the desktop shell; commands still go to the installed transport.
    window.__KESTROW_IPC__ = {
      invoke: () => Promise.reject('not used in tests'),
      listen: () => Promise.resolve(() => {}),
    };
  } else {
    delete window.__KESTROW_IPC__;
  }
  const [outbox, analytics, log, errors, store, telemetry, facts] = await Promise.all([
    import('../../services/outbox'),
    import('../../services/analytics'),
    import('../../services/diagnostic-log'),
    import('../error-capture'),
    import('../../services/preferences-store'),
    import('../update-telemetry'),
    import('../../services/build-facts'),
  ]);
  function consent(enabled: boolean, installId: string | null = INSTALL_ID): void {
    store.preferencesStore.setState({
      preferences: { analytics_enabled: enabled ? 1 : 0, analytics_install_id: installId } as never,
      hydrated: true,
    });
  }
  return { bridge, outbox, analytics, log, errors, store, telemetry, facts, consent };
}

export type Services = Awaited<ReturnType<typeof loadServices>>;
