import { invoke } from '../bridge/invoke';

// Whether the previous run ended without its window being closed, as learnt at this start.
let markerAtStart: boolean | null = null;

async function askNative(): Promise<boolean> {
  try {
    return (await invoke('get_crash_marker')) === true;
  } catch {
    return false;
  }
}

export async function setCrashMarker(): Promise<void> {
  await invoke('set_crash_marker');
}

export async function clearCrashMarker(): Promise<void> {
  markerAtStart = null;
  await invoke('clear_crash_marker');
}

/** The answer remembered at start, or the native answer now (which is not remembered). */
export async function getCrashMarker(): Promise<boolean> {
  if (markerAtStart !== null) return markerAtStart;
  return askNative();
}

/** Learns whether the previous run ended uncleanly, then marks this run as running. */
export async function recordCrashMarkerAtStart(): Promise<boolean> {
  const found = await askNative();
  markerAtStart = found;
  await setCrashMarker();
  return found;
}

/**
 * Puts this run's marker back without forgetting crash detection: after the crash prompt was
 * dismissed, and after a close request that was held back (the native side removes the marker
 * on every close request). The marker names this process, so it reads as no crash until the
 * process ends without a close.
 */
export async function keepCrashDetection(): Promise<void> {
  markerAtStart = null;
  try {
    await setCrashMarker();
  } catch {
    // Without the marker the next start simply sees no crash.
  }
}
