/**
 * What the frame calls in folders above it: the action trail and analytics, error capture, the
 * planning sheet, the Inbox project and the stored panel width. The composition root builds it
 * (boot/app.tsx) and hands it down.
 */
export interface CapturedError {
  type: string;
  featureContext: string;
  detail: { message: string; stack?: string; state?: Record<string, unknown> };
}

export interface FrameServices {
  recordAction(label: string): void;
  captureAnalyticsEvent(event: 'view_opened', properties: { view: string }): void;
  captureError(report: CapturedError): Promise<void>;
  openPlanningSheet(): void;
  getInboxProject(): Promise<{ id: string } | null>;
  setViewPreference(entityType: string, entityId: string, key: string, value: string): Promise<void>;
}
