import { getPlatformEnrichment, loadOsInfo } from './build-facts';
import { getNow } from './clock';
import { preferencesStore } from './preferences-store';

/** Consent, read at every call: withdrawing it stops capture at once. */
export function isAnalyticsEnabled(): boolean {
  return preferencesStore.getState().preferences?.analytics_enabled === 1;
}

function consented(): boolean {
  try {
    return isAnalyticsEnabled();
  } catch {
    return false;
  }
}

export function getAnalyticsInstallId(): string | null {
  return preferencesStore.getState().preferences?.analytics_install_id ?? null;
}

/** The events `captureAnalyticsEvent` accepts, each with the caller properties it keeps. */
export const ANALYTICS_EVENT_REGISTRY = {
  session_started: [],
  app_crashed: [],
  session_ended: ['duration_seconds'],
  task_completed: ['source'],
  project_created: [],
  task_created: [],
  daily_list_populated: ['used_projects', 'used_routines', 'used_filters'],
  view_opened: ['view'],
  saved_filter_applied: [],
  error_encountered: ['error_type', 'feature_context'],
  welcome_back_seen: ['tier'],
  welcome_back_flow_completed: ['tier'],
  routine_cycle_wrapped: [],
  ai_mcp_used: [],
} as const satisfies Record<string, readonly string[]>;

export type AnalyticsEventName = keyof typeof ANALYTICS_EVENT_REGISTRY;

export function newInsertId(): string {
  const source = globalThis.crypto as Crypto | undefined;
  if (typeof source?.randomUUID === 'function') return source.randomUUID();
  return `ins-${getNow().getTime()}-${Math.random().toString(36).slice(2)}`;
}

function ownsMember(object: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

/** An event name outside the registry is a programming error and throws from the call itself. */
export function allowedPropertiesOf(name: string): readonly string[] {
  if (!ownsMember(ANALYTICS_EVENT_REGISTRY, name)) {
    throw new Error(`captureAnalyticsEvent: unregistered event name "${String(name)}" — dropped.`);
  }
  return ANALYTICS_EVENT_REGISTRY[name as AnalyticsEventName];
}

export interface AnalyticsPayload {
  event: AnalyticsEventName;
  distinct_id: string;
  properties: Record<string, unknown>;
}

/**
 * The queued form of one event: the registry's properties, the platform enrichment and a fresh
 * insert id; null where consent or an install id is missing, or the enrichment fails.
 */
export async function analyticsPayload(
  name: AnalyticsEventName,
  properties: Record<string, unknown>,
): Promise<AnalyticsPayload | null> {
  const allowed = allowedPropertiesOf(name);
  if (!consented()) return null;
  let installId: string | null;
  try {
    installId = getAnalyticsInstallId();
  } catch {
    return null;
  }
  if (!installId) return null;
  const kept: Record<string, unknown> = {};
  const given = typeof properties === 'object' && properties !== null ? properties : {};
  for (const key of allowed) {
    if (ownsMember(given, key)) kept[key] = given[key];
  }
  await loadOsInfo();
  let enrichment;
  try {
    enrichment = getPlatformEnrichment();
  } catch {
    console.warn(`captureAnalyticsEvent: enrichment failed for "${name}" — dropped.`);
    return null;
  }
  // Consent may have been withdrawn while the platform facts loaded.
  if (!consented()) return null;
  return { event: name, distinct_id: installId, properties: { ...kept, ...enrichment, $insert_id: newInsertId() } };
}
