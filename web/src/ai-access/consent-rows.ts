/** One consent row per AI feature category, none granted until the user says so. */
import { query, systemMutate, uuidv7 } from '../data';

export interface AiConsentCategory {
  id: string;
  label: string;
  description: string;
  dataSent: readonly string[];
  dataNeverSent: readonly string[];
}

export const AI_CONSENT_VERSION = 1;

export const AI_CONSENT_CATEGORIES: readonly AiConsentCategory[] = [
  {
    id: 'task_suggestions',
    label: 'Task suggestions',
    description: 'Suggest how to break down tasks, what to work on next, how to organize projects',
    dataSent: ['Task titles', 'Project names', 'Task status', 'Durations', 'Energy levels'],
    dataNeverSent: ['Task notes/descriptions', 'Journal entries', 'Routine names'],
  },
  {
    id: 'smart_scheduling',
    label: 'Smart scheduling',
    description: 'Suggest when to do tasks based on energy and how your day is going',
    dataSent: ['Current energy', 'Task energy requirements', 'Task durations', 'Daily plan composition'],
    dataNeverSent: ['Sleep data', 'Mood history', 'Routine patterns'],
  },
  {
    id: 'import_extraction',
    label: 'Import and extraction',
    description: 'Read pasted text (emails, meeting notes) and pull out tasks',
    dataSent: ['User-provided paste content (explicit per-action)'],
    dataNeverSent: ['Existing tasks', 'Anything not explicitly pasted'],
  },
];

/**
 * Inserts a missing row, and withdraws a consent given under an older version so it must be
 * given again. The reads go out together; the writes go in turn, and the first failing call ends
 * the run, so that inside a transaction no write follows one that ended it.
 */
export async function ensureAiConsentRows(): Promise<void> {
  const stored = await Promise.all(
    AI_CONSENT_CATEGORIES.map((category) => query<{ consent_version: number }>('consent.select_ai_consent', [category.id])),
  );
  for (const [index, category] of AI_CONSENT_CATEGORIES.entries()) {
    const row = stored[index]?.[0];
    if (!row) {
      await systemMutate('consent.insert_into_ai_consent', [uuidv7(), category.id, AI_CONSENT_VERSION]);
    } else if (row.consent_version < AI_CONSENT_VERSION) {
      await systemMutate('consent.update_ai_consent', [AI_CONSENT_VERSION, category.id]);
    }
  }
}
