/** Where pasted images of a note are stored. */
export interface ImageStorage {
  entityType: string;
  entityId: string;
}

export interface StoredImage {
  path: string;
  linkId: string;
}

/** The image store the editor writes to; the notes wire in the images module. */
export interface NoteImageStore {
  storeImage(entityType: string, entityId: string, file: File): Promise<StoredImage>;
  setImageAltText(linkId: string, altText: string): Promise<void>;
  /** The address the page loads a stored image file from. */
  imageUrl(fileName: string): Promise<string>;
  /** Takes this note's link to an image away (and the file with the last link). */
  releaseImage(hash: string, linkId: string): Promise<void>;
}

/** What the editor's extensions read from the component that owns them, at the moment they run. */
export interface EditorRuntime {
  imageStorage(): ImageStorage | null;
  imageStore(): NoteImageStore | null;
  /** Spoken politely. */
  announce(message: string): void;
  /** Spoken politely and also written into the editor's own live region. */
  announcePaste(message: string): void;
  /** Asks for a link address; null when cancelled. */
  promptForLink(): string | null;
}
