export type ChannelComparison =
  | { mismatch: false }
  | { mismatch: true; backendValue: string; frontendValue: string }
  | { mismatch: true; frontendValue: string; rawError: string };

export function compareChannels({
  backend,
  frontend,
  frontendError,
}: {
  backend: string | null;
  frontend: string;
  frontendError?: string;
}): ChannelComparison {
  if (backend === null) {
    return { mismatch: true, frontendValue: frontend, rawError: frontendError ?? 'backend channel value unreadable' };
  }
  if (backend === frontend) return { mismatch: false };
  return { mismatch: true, backendValue: backend, frontendValue: frontend };
}
