import { loadOsInfo, osInfoText } from '../services/build-facts';

export const DESKTOP_PLATFORMS: ReadonlySet<string> = new Set(['windows', 'macos', 'linux']);
export const AI_ACCESS_TOGGLE_LABEL = 'Allow AI access';
export const AI_ACCESS_TOGGLE_EVENT = 'ai-access-toggle';
export const AI_ACCESS_RECHECK_DELAY_MS = 3000;

export type AccessCheck = { state: 'holds' } | { state: 'doesnt-hold'; detail?: string } | { state: 'not-checked' };

export type RestingLine = { kind: 'not-listening' } | { kind: 'received'; date: string } | { kind: 'not-received' };

export interface AiAccessView {
  enabled: boolean;
  checks: [AccessCheck, AccessCheck, AccessCheck];
  resting: RestingLine;
}

export const initialAiAccessView: AiAccessView = {
  enabled: false,
  checks: [{ state: 'not-checked' }, { state: 'not-checked' }, { state: 'not-checked' }],
  resting: { kind: 'not-listening' },
};

export const AI_ACCESS_CHECK_TEXTS = [
  {
    holds: "Kestrow is set up in your AI app's settings file.",
    doesntHoldDefault: "We found a settings file, and Kestrow isn't set up in it.",
    notChecked: "We haven't checked whether Kestrow is set up in your AI app's settings file.",
  },
  {
    holds: 'Everything your AI app needs in order to start Kestrow is there.',
    doesntHoldDefault: "Part of what your AI app needs in order to start Kestrow isn't there.",
    notChecked: "We haven't checked whether everything your AI app needs in order to start Kestrow is there.",
  },
  {
    holds: "Kestrow's AI access starts and answers.",
    doesntHoldDefault: "Kestrow's AI access didn't answer when we tried it.",
    notChecked: "We haven't tried starting Kestrow's AI access.",
  },
] as const;

export function checkLineText(index: number, check: AccessCheck): string {
  const row = AI_ACCESS_CHECK_TEXTS[index] ?? AI_ACCESS_CHECK_TEXTS[0];
  if (check.state === 'holds') return row.holds;
  if (check.state === 'not-checked') return row.notChecked;
  return check.detail ? check.detail : row.doesntHoldDefault;
}

export function restingLineText(resting: RestingLine): string {
  switch (resting.kind) {
    case 'not-listening':
      return "We're not receiving anything while AI access is off.";
    case 'received':
      return `We last heard from your AI app on ${resting.date}.`;
    case 'not-received':
      return "We haven't received anything from your AI app yet.";
  }
}

/** The date of a time as British English writes it in full, e.g. "3 March 2026". */
export function formatContactDate(time: string): string {
  return new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric' }).format(new Date(time));
}

export function setupHelpLines(dbFileName: string, startCommand: string): [string, string] {
  return [`Your database file: ${dbFileName}`, `What your AI app is told to start: ${startCommand}`];
}

export function buildSetupPrompt(startCommand: string): string {
  return (
    'Help me finish setting up my own AI app to work with my Kestrow data. Add an entry named kestrow under mcpServers in my settings file — the first item below is its command, and the rest are its args, in order. Then tell me to restart you.' +
    '\n\n' +
    startCommand
  );
}

/** Whether this is a desktop system; also when the platform cannot be read. */
export async function isDesktopPlatform(): Promise<boolean> {
  try {
    await loadOsInfo();
  } catch {
    return true;
  }
  const platform = osInfoText('platform');
  return platform === null || DESKTOP_PLATFORMS.has(platform);
}
