import { IMAGE_URL_PREFIX } from '../domain/images';

/*
 * Notes refer to stored images by their content-addressed name only, so a note can never make the
 * page load an address of someone else's choosing.
 */
const STORED_IMAGE = /^asset:\/\/image\/([0-9a-f]{64})\.(?:png|jpg|webp|gif)$/;

export function isStoredImageSource(src: string | null | undefined): src is string {
  return typeof src === 'string' && STORED_IMAGE.test(src);
}

/** The file name under the image folder, or null for any other source. */
export function storedImageFileName(src: string | null | undefined): string | null {
  return isStoredImageSource(src) ? src.slice(IMAGE_URL_PREFIX.length) : null;
}

/** The content hashes of the stored images a Markdown text refers to. */
export function storedImageHashes(markdown: string): Set<string> {
  const hashes = new Set<string>();
  for (const match of markdown.matchAll(/asset:\/\/image\/([0-9a-f]{64})\.(?:png|jpg|webp|gif)/g)) {
    if (match[1]) hashes.add(match[1]);
  }
  return hashes;
}
