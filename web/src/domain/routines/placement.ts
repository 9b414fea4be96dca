/** Whether a routine item may be put on today's list now. */

export interface PlacementEntry {
  taskId: string;
  /** YYYY-MM-DD */
  day: string;
  /** HH:MM:SS, or null for any time of day. */
  startTime: string | null;
  alreadyPlaced: boolean;
  removedToday: boolean;
}

/** Days and times are compared as texts: YYYY-MM-DD and HH:MM:SS sort as they read. */
export function isPlaceableToday(entry: PlacementEntry, today: string, currentTime: string): boolean {
  if (entry.alreadyPlaced || entry.removedToday || entry.day > today) return false;
  return entry.startTime === null || entry.day < today || entry.startTime <= currentTime;
}

export function filterPlaceableTaskIds(entries: readonly PlacementEntry[], today: string, currentTime: string): string[] {
  return entries.filter((entry) => isPlaceableToday(entry, today, currentTime)).map((entry) => entry.taskId);
}
