/** The stretch cut-off of today's list: what fits the day's count and time budget. */

export interface StretchThresholds {
  stretch_count_threshold: number;
  stretch_time_threshold: number;
}

/** Used when the preferences row is missing. */
export const DEFAULT_STRETCH_THRESHOLDS: StretchThresholds = { stretch_count_threshold: 5, stretch_time_threshold: 240 };

export interface StretchRow {
  state: string | null;
  is_routine?: number | null;
  time_estimate: number | null;
}

/**
 * The index of the first row below the fold (the list length when none). Only active rows
 * outside routines count toward the thresholds; every row after the cut-off is below it.
 */
export function computeStretchCutoff(rows: readonly StretchRow[], thresholds: StretchThresholds): number {
  let count = 0;
  let minutes = 0;
  for (const [index, row] of rows.entries()) {
    if (row.state !== 'active' || row.is_routine === 1) continue;
    const estimate = row.time_estimate ?? 0;
    if (count + 1 > thresholds.stretch_count_threshold || minutes + estimate > thresholds.stretch_time_threshold) return index;
    count += 1;
    minutes += estimate;
  }
  return rows.length;
}
