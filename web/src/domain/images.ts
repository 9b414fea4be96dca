/**
 * Images of task and project notes, stored once per content: the file is named by the SHA-256 of
 * its bytes in "entity-images", a row of entity_images counts the live links that use it, and each
 * link ties it to one owner. None of this is undone.
 */
import { LOCAL_USER_ID, query, systemMutate, uuidv7 } from '../data';
import { normalizeHostError } from '../bridge/host-error';
import { osErrorNumber, shellImageFiles, type ImageFileService } from './image-files';
import { IMAGE_EXTENSIONS, imageSignatureProblem, isAcceptedImageType } from './image-signature';

export const MAX_IMAGE_BYTES = 5_000_000;
export const IMAGE_URL_PREFIX = 'asset://image/';
const IMAGE_DIR = 'entity-images';

export type ImageErrorCode =
  | 'IMAGE_INVALID_INPUT'
  | 'IMAGE_TOO_LARGE'
  | 'IMAGE_TYPE_UNSUPPORTED'
  | 'IMAGE_HASH_MIME_MISMATCH'
  | 'IMAGE_CORRUPT'
  | 'IMAGE_STORE_DISK_FULL'
  | 'IMAGE_STORE_PERMISSION'
  | 'IMAGE_STORE_UNKNOWN';

export interface ImageError extends Error {
  name: 'ImageError';
  code: ImageErrorCode;
}

export function imageError(code: ImageErrorCode, text: string): ImageError {
  const error = new Error(`${code}: ${text}`) as ImageError;
  error.name = 'ImageError';
  error.code = code;
  return error;
}

export function isImageError(value: unknown): value is ImageError {
  return value instanceof Error && value.name === 'ImageError' && typeof (value as ImageError).code === 'string';
}

/** What a paste or a drop hands over; a browser File has this shape. */
export interface ImageFileInput {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface StoredImage {
  imageId: string;
  linkId: string;
  /** The image URL the notes refer to. */
  path: string;
}

export function imageStoreDir(profile?: string): string {
  return profile ? `profiles/${profile}/${IMAGE_DIR}` : IMAGE_DIR;
}

// The only file names the store ever writes; a stored path of any other form names no file of ours.
const STORED_URL = /^asset:\/\/image\/([0-9a-f]{64}\.(?:png|jpg|webp|gif))$/;
const CONTENT_HASH = /^[0-9a-f]{64}$/;

async function sha256Hex(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

function writeFailure(error: unknown): ImageError {
  switch (osErrorNumber(error)) {
    case 28:
      return imageError('IMAGE_STORE_DISK_FULL', "Couldn't save image — disk full.");
    case 13:
    case 1:
      return imageError('IMAGE_STORE_PERMISSION', "Couldn't save image — permission denied.");
    default:
      return imageError('IMAGE_STORE_UNKNOWN', `Couldn't save image — ${normalizeHostError(error).message}`);
  }
}

async function writeImageFile(files: ImageFileService, filePath: string, bytes: Uint8Array): Promise<void> {
  // The folder usually exists; the write that follows reports any real failure.
  await files.mkdir(IMAGE_DIR).catch(() => {});
  try {
    await files.writeFile(filePath, bytes);
  } catch (error) {
    throw writeFailure(error);
  }
}

function checkInput(entityType: unknown, entityId: unknown, file: ImageFileInput): void {
  if (typeof entityType !== 'string' || entityType === '') {
    throw imageError('IMAGE_INVALID_INPUT', 'entity_type is required');
  }
  if (typeof entityId !== 'string' || entityId === '') throw imageError('IMAGE_INVALID_INPUT', 'entity_id is required');
  if (file.size > MAX_IMAGE_BYTES) throw imageError('IMAGE_TOO_LARGE', 'Image too large (max 5MB)');
  if (!isAcceptedImageType(file.type)) {
    throw imageError('IMAGE_TYPE_UNSUPPORTED', 'Image type not supported. Try PNG, JPG, or WebP.');
  }
}

/**
 * Links the image to the entity. The same image pasted twice into one note reuses the live link
 * it already has instead of failing on the unique index.
 */
async function linkImageToEntity(
  imageId: string,
  entityType: string,
  entityId: string,
  url: string,
  linkId: string = uuidv7(),
): Promise<StoredImage> {
  const links = await query<{ image_id: string; id: string }>('images.select_entity_image_links', [entityType, entityId]);
  const existing = links.find((link) => link.image_id === imageId);
  if (existing) return { imageId, linkId: existing.id, path: url };
  await systemMutate('images.insert_into_entity_image_links', [linkId, LOCAL_USER_ID, imageId, entityType, entityId]);
  await systemMutate('images.update_entity_images', [imageId]);
  return { imageId, linkId, path: url };
}

export async function storeImage(
  entityType: string,
  entityId: string,
  file: ImageFileInput,
  files: ImageFileService = shellImageFiles,
): Promise<StoredImage> {
  checkInput(entityType, entityId, file);
  const type = file.type as keyof typeof IMAGE_EXTENSIONS;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const hash = await sha256Hex(bytes);
  const fileName = `${hash}.${IMAGE_EXTENSIONS[type]}`;
  const filePath = `${IMAGE_DIR}/${fileName}`;
  const url = `${IMAGE_URL_PREFIX}${fileName}`;

  const [live] = await query<{ id: string; mime_type: string; refcount: number }>('images.select_entity_images', [hash]);
  if (live && live.mime_type !== type) {
    throw imageError(
      'IMAGE_HASH_MIME_MISMATCH',
      `Existing image with same bytes has MIME ${live.mime_type}, not ${type}.`,
    );
  }
  const problem = imageSignatureProblem(bytes, type);
  if (problem) throw imageError('IMAGE_CORRUPT', problem);

  if (live) {
    const present = await files.exists(filePath).catch(() => false);
    if (!present) await writeImageFile(files, filePath, bytes);
    return linkImageToEntity(live.id, entityType, entityId, url);
  }

  await writeImageFile(files, filePath, bytes);
  const imageId = uuidv7();
  const linkId = uuidv7();
  await systemMutate('images.insert_into_entity_images', [imageId, LOCAL_USER_ID, hash, url, bytes.length, type]);
  // A removed row with the same content was revived by the insert; its id is the one to link.
  const [row] = await query<{ id: string }>('images.select_entity_images_2', [hash]);
  return linkImageToEntity(row?.id ?? imageId, entityType, entityId, url, linkId);
}

/**
 * Takes one link away (the given one, or any live one of the image) and removes row and file with
 * the last. `image` is the image's id or its content hash.
 */
export async function unlinkImage(
  image: string,
  linkId?: string,
  files: ImageFileService = shellImageFiles,
): Promise<void> {
  let imageId = image;
  if (CONTENT_HASH.test(image)) {
    const [row] = await query<{ id: string }>('images.select_entity_images_2', [image]);
    if (!row) return;
    imageId = row.id;
  }
  if (linkId) await systemMutate('images.update_entity_image_links', [linkId]);
  else await systemMutate('images.update_entity_image_links_2', [imageId]);
  await systemMutate('images.update_entity_images', [imageId]);
  const [row] = await query<{ refcount: number; file_path: string }>('images.select_entity_images_3', [imageId]);
  if (!row || row.refcount !== 0) return;
  await systemMutate('images.update_entity_images_2', [imageId]);
  const stored = STORED_URL.exec(row.file_path);
  // The row is already marked gone; a file left behind costs only disk space.
  if (stored) await files.remove(`${IMAGE_DIR}/${stored[1]}`).catch(() => {});
}

export async function setImageAltText(linkId: string, altText: string): Promise<void> {
  await systemMutate('images.update_entity_image_links_3', [altText, linkId]);
}

/** Deletes the files whose content no live image uses; a failing listing removes nothing. */
export async function sweepOrphanImageFiles(files: ImageFileService = shellImageFiles): Promise<{ removed: string[] }> {
  let names: string[];
  try {
    names = await files.listFiles(IMAGE_DIR);
  } catch {
    return { removed: [] };
  }
  const removed: string[] = [];
  for (const name of names) {
    const dot = name.lastIndexOf('.');
    const hash = dot === -1 ? name : name.slice(0, dot);
    const live = await query('images.select_entity_images_4', [hash]);
    if (live.length > 0) continue;
    try {
      await files.remove(`${IMAGE_DIR}/${name}`);
      removed.push(name);
    } catch {
      // Left for the next sweep.
    }
  }
  return { removed };
}

export async function deleteAllImages(files: ImageFileService = shellImageFiles): Promise<void> {
  await systemMutate('images.delete_from_entity_image_links');
  await systemMutate('images.delete_from_entity_images');
  await sweepOrphanImageFiles(files);
}
