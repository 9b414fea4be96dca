/**
 * Services the shell calls that belong to other areas (action trail, analytics, error capture,
 * view preferences, the planning sheet, the Inbox project). Each area provides its own at start
 * with `provideShellServices`; until then the shell runs without them.
 */
export interface CapturedError {
  type: string;
  featureContext: string;
  detail: { message: string; stack?: string; state?: Record<string, unknown> };
}

export interface ShellServices {
  recordAction(label: string): void;
  captureAnalyticsEvent(event: string, properties?: Record<string, unknown>): void;
  captureError(report: CapturedError): Promise<void>;
  getViewPreference(entityType: string, entityId: string, key: string): Promise<string | null>;
  setViewPreference(entityType: string, entityId: string, key: string, value: string): Promise<void>;
  openPlanningSheet(): void;
  getInboxProject(): Promise<{ id: string } | null>;
}

const defaults: ShellServices = {
  recordAction: () => {},
  captureAnalyticsEvent: () => {},
  captureError: () => Promise.resolve(),
  getViewPreference: () => Promise.resolve(null),
  setViewPreference: () => Promise.resolve(),
  openPlanningSheet: () => {},
  getInboxProject: () => Promise.resolve(null),
};

let current: ShellServices = { ...defaults };

export function shellServices(): ShellServices {
  return current;
}

/** Replaces some services; returns a function that puts the previous ones back. */
export function provideShellServices(services: Partial<ShellServices>): () => void {
  const previous = current;
  current = { ...current, ...services };
  return () => {
    current = previous;
  };
}
