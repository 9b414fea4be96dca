import { getAnalyticsInstallId, isAnalyticsEnabled } from '../services/analytics';
import { getPlatformEnrichment, loadOsInfo } from '../services/build-facts';
import { invoke } from '../bridge/invoke';

/** The update events with their own fields; `sent` marks those the native allow-list accepts. */
export const UPDATE_TELEMETRY_EVENTS = {
  update_check_started: { fields: [], sent: true },
  update_check_succeeded: { fields: [], sent: true },
  update_signature_verification_failed: {
    fields: ['error_code', 'manifest_url_host', 'attempted_version', 'current_version'],
    sent: true,
  },
  update_check_failed_network: { fields: ['error_class'], sent: true },
  update_check_failed_manifest: { fields: ['parse_error_code', 'manifest_url_host'], sent: true },
  update_downgrade_blocked: { fields: ['attempted_version', 'current_version'], sent: true },
  update_check_failed_artifact: { fields: ['artifact_url_host', 'http_status'], sent: false },
  update_install_succeeded: { fields: [], sent: true },
  update_install_failed: { fields: [], sent: true },
  update_marker_cleanup_failed: { fields: [], sent: false },
  update_version_floor_blocked: { fields: [], sent: false },
  update_manifest_field_missing: { fields: [], sent: false },
  update_post_install_restored_from_checkpoint: { fields: [], sent: true },
} as const satisfies Record<string, { fields: readonly string[]; sent: boolean }>;

export type UpdateEventName = keyof typeof UPDATE_TELEMETRY_EVENTS;
export type UpdateEventFields = Record<string, unknown>;

function isUpdateEvent(name: string): name is UpdateEventName {
  return Object.prototype.hasOwnProperty.call(UPDATE_TELEMETRY_EVENTS, name);
}

/** Tests an update event against its vocabulary; answers the fields unchanged. */
export function buildUpdateEvent(name: string, fields: UpdateEventFields = {}): UpdateEventFields {
  if (!isUpdateEvent(name)) {
    throw new Error(`update-telemetry: out-of-vocabulary event name "${String(name)}"`);
  }
  const allowed: readonly string[] = UPDATE_TELEMETRY_EVENTS[name].fields;
  for (const key of Object.keys(fields)) {
    if (!allowed.includes(key)) {
      throw new Error(
        `update-telemetry: field "${key}" is not on "${name}"'s own allow-list [${allowed.join(', ')}]`,
      );
    }
  }
  return fields;
}

/** Sends one update event at once; a failure is only warned about, never retried. */
export async function postUpdateEvent(name: UpdateEventName, fields: UpdateEventFields): Promise<void> {
  if (!UPDATE_TELEMETRY_EVENTS[name]?.sent) return;
  try {
    if (!isAnalyticsEnabled()) return;
  } catch {
    return;
  }
  try {
    const installId = getAnalyticsInstallId();
    if (!installId) return;
    await loadOsInfo();
    const properties = { ...fields, ...getPlatformEnrichment() };
    await invoke('send_analytics_event', { args: { event: name, distinctId: installId, properties } });
  } catch (error) {
    console.warn(`update-telemetry: postUpdateEvent failed for "${name}", dropped:`, error);
  }
}

/**
 * Records an update event. A name or field outside the vocabulary throws from the call itself;
 * the send runs on its own and never disturbs the caller.
 */
export function recordUpdateEvent(name: UpdateEventName, fields: UpdateEventFields = {}): void {
  const built = buildUpdateEvent(name, fields);
  void postUpdateEvent(name, built);
}
