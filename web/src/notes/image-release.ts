import { storedImageHashes } from './image-source';

export interface PastedImage {
  hash: string;
  linkId: string;
}

/**
 * Images pasted while a note is open, released when the note closes without them. Only these are
 * released: their link to this note is known, and until the note closes the editor's own undo can
 * still bring them back.
 */
export interface ImageReleaser {
  pasted(image: PastedImage): void;
  release(finalText: string): Promise<void>;
}

export function createImageReleaser(unlink: (hash: string, linkId: string) => Promise<void>): ImageReleaser {
  const pasted = new Map<string, string>();
  return {
    pasted: ({ hash, linkId }) => void pasted.set(hash, linkId),
    async release(finalText) {
      const kept = storedImageHashes(finalText);
      const dropped = [...pasted].filter(([hash]) => !kept.has(hash));
      pasted.clear();
      // An image left linked costs only disk space; the next cleanup of unused images takes it.
      for (const [hash, linkId] of dropped) await unlink(hash, linkId).catch(() => {});
    },
  };
}
