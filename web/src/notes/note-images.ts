import { setImageAltText, storeImage, unlinkImage } from '../domain/images';
import type { NoteImageStore } from './editor-runtime';
import { storedImageAddress } from './image-address';

/** The images module as the notes use it. */
export const domainImageStore: NoteImageStore = {
  storeImage: (entityType, entityId, file) => storeImage(entityType, entityId, file),
  setImageAltText: (linkId, altText) => setImageAltText(linkId, altText),
  imageUrl: (fileName) => storedImageAddress(fileName),
  releaseImage: (hash, linkId) => unlinkImage(hash, linkId),
};
