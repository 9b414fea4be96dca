/** A host failure in one shape, whichever form it crossed the bridge in. */
export interface HostError {
  /** The snake_case kind of an error object; "text" for a plain text; "unknown" otherwise. */
  kind: string;
  /** Human-readable text for logs and messages. */
  message: string;
  /** The error object's other fields (empty for texts). */
  fields: Readonly<Record<string, unknown>>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function fromObject(value: Record<string, unknown>): HostError | null {
  const kind = value['kind'];
  if (typeof kind !== 'string' || kind === '') return null;
  const fields: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) {
    if (key !== 'kind') fields[key] = field;
  }
  const detail = ['reason', 'message', 'underlying', 'detail']
    .map((key) => value[key])
    .find((field): field is string => typeof field === 'string' && field !== '');
  return { kind, message: detail ? `${kind}: ${detail}` : kind, fields };
}

/** Parses a text that carries a serialised error object; anything else is a plain text. */
function fromText(text: string): HostError {
  const trimmed = text.trim();
  if (trimmed.startsWith('{')) {
    try {
      const parsed: unknown = JSON.parse(trimmed);
      if (isRecord(parsed)) {
        const object = fromObject(parsed);
        if (object) return object;
      }
    } catch {
      // Not JSON: an ordinary message that happens to start with a brace.
    }
  }
  return { kind: 'text', message: text, fields: {} };
}

export function normalizeHostError(value: unknown): HostError {
  if (typeof value === 'string') return fromText(value);
  if (value instanceof Error) {
    return { kind: 'error', message: value.message || value.name, fields: {} };
  }
  if (isRecord(value)) {
    const object = fromObject(value);
    if (object) return object;
    // The shell's services fail with a message object that has no kind.
    const { message, ...rest } = value;
    if (typeof message === 'string' && message !== '') return { kind: 'unknown', message, fields: rest };
  }
  if (value === null || value === undefined) {
    return { kind: 'unknown', message: 'unknown error', fields: {} };
  }
  let message: string;
  try {
    message = JSON.stringify(value) ?? String(value);
  } catch {
    message = String(value);
  }
  return { kind: 'unknown', message, fields: {} };
}

export function hostErrorMessage(value: unknown): string {
  return normalizeHostError(value).message;
}
