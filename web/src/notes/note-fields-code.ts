/**
 * The note fields carry the rich-text editor, the largest code of the interface, so they load on
 * first use. Every page that shows one shares this load, and it can start before any page asks.
 */
type NoteFieldsModule = typeof import('./NoteFields');

let loading: Promise<NoteFieldsModule> | null = null;

export function loadNoteFields(): Promise<NoteFieldsModule> {
  // A failed load is not kept, so the next field asks again.
  loading ??= import('./NoteFields').catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}

/** Loads the fields' code ahead of the first page that shows one; a failure waits for that page. */
export function preloadNoteFields(): void {
  loadNoteFields().catch(() => {});
}
