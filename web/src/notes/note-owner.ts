/** A note as its owner stores it: Markdown text (or none) and the version stamp last written. */
export interface StoredNote {
  value: string | null;
  version: string | null;
}

export interface NoteSaveResult {
  rowsAffected: number;
  newVersion: string | null;
}

/**
 * Where one note is read and written. A save names the version it read and changes nothing when the
 * stored one differs (rowsAffected 0).
 */
export interface NoteOwner {
  load(): Promise<StoredNote>;
  save(value: string | null, version: string | null): Promise<NoteSaveResult>;
}

export interface NoteOwnerRef {
  entityType: string;
  entityId: string;
}

export function ownerKey({ entityType, entityId }: NoteOwnerRef): string {
  return `${encodeURIComponent(entityType)}:${encodeURIComponent(entityId)}`;
}
