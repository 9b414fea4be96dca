export const VIEW_SNAPSHOT_FIELDS = {
  daily_view: ['taskCount', 'completedCount', 'hasOverdue', 'timeGapTier', 'hasSelectedEntity'],
  task_grid: ['taskCount', 'activeFilter', 'sortKey', 'columnCount', 'selectMode', 'hasSelectedEntity'],
  whats_active: ['activeCount', 'modalOpen', 'hasSelectedEntity'],
  settings: ['activeSection', 'hasSelectedEntity'],
} as const satisfies Record<string, readonly string[]>;

export type ViewSnapshot = { view: string } & Record<string, number | boolean | string>;

function isScalar(value: unknown): value is number | boolean | string {
  return typeof value === 'number' || typeof value === 'boolean' || typeof value === 'string';
}

/** A small record of the open screen for a bug report: only named scalar fields pass. */
export function buildViewSnapshot(view: string, fields?: Record<string, unknown>): ViewSnapshot {
  const snapshot: ViewSnapshot = { view };
  if (!Object.prototype.hasOwnProperty.call(VIEW_SNAPSHOT_FIELDS, view) || !fields) return snapshot;
  for (const name of VIEW_SNAPSHOT_FIELDS[view as keyof typeof VIEW_SNAPSHOT_FIELDS]) {
    const value = fields[name];
    if (isScalar(value)) snapshot[name] = value;
  }
  return snapshot;
}
