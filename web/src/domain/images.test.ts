// The store's checks and failure mapping against a scripted database and file service; the
// whole store on the real host is in images.host.test.ts.
import { beforeEach, describe, expect, it } from 'vitest';
import { initDatabase, type Database, type Row, type SqlParam } from '../data';
import type { ImageFileService } from './image-files';
import { imageSignatureProblem } from './image-signature';
import { isImageError, MAX_IMAGE_BYTES, storeImage, sweepOrphanImageFiles, unlinkImage } from './images';
import { imageFile, jpegBytes, pngBytes } from './testing/image-bytes';

interface Call {
  operation: string;
  params: readonly SqlParam[];
}

let executed: Call[];
let answers: Record<string, Row[]>;

beforeEach(async () => {
  executed = [];
  answers = {};
  const db: Database = {
    select: async <T extends Row = Row>(operation: string) => (answers[operation] ?? []) as T[],
    execute: async (operation, params = []) => {
      executed.push({ operation, params });
      return { rowsAffected: 1 };
    },
    close: async () => {},
  };
  await initDatabase(db);
});

function files(overrides: Partial<ImageFileService> = {}): ImageFileService & { removed: string[]; written: string[] } {
  const removed: string[] = [];
  const written: string[] = [];
  return {
    removed,
    written,
    exists: async () => false,
    mkdir: async () => {},
    writeFile: async (path) => {
      written.push(path);
    },
    remove: async (path) => {
      removed.push(path);
    },
    listFiles: async () => [],
    ...overrides,
  };
}

async function failure(promise: Promise<unknown>): Promise<{ code: string; message: string }> {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  if (!isImageError(error)) throw new Error(`expected an ImageError, got ${String(error)}`);
  return { code: error.code, message: error.message };
}

describe('storeImage checks', () => {
  it.each([
    ['task', '', 'image/png', 40, 'IMAGE_INVALID_INPUT: entity_id is required'],
    ['', 'id', 'image/png', 40, 'IMAGE_INVALID_INPUT: entity_type is required'],
    ['task', 'id', 'image/png', MAX_IMAGE_BYTES + 1, 'IMAGE_TOO_LARGE: Image too large (max 5MB)'],
    ['task', 'id', 'image/svg+xml', 40, 'IMAGE_TYPE_UNSUPPORTED: Image type not supported. Try PNG, JPG, or WebP.'],
    // The entity comes first, then the size, then the type.
    ['', '', 'image/svg+xml', MAX_IMAGE_BYTES + 1, 'IMAGE_INVALID_INPUT: entity_type is required'],
    ['task', 'id', 'text/plain', MAX_IMAGE_BYTES + 1, 'IMAGE_TOO_LARGE: Image too large (max 5MB)'],
  ])('%j %j %s of %i bytes fails before the bytes are read', async (type, id, mime, size, message) => {
    const file = imageFile(pngBytes(), mime, size);
    const error = await failure(storeImage(type, id, file, files()));
    expect(error.message).toBe(message);
    expect(file.reads).toBe(0);
    expect(executed).toEqual([]);
  });

  it('accepts exactly five million bytes', async () => {
    const bytes = pngBytes(7, MAX_IMAGE_BYTES);
    const store = files();
    const stored = await storeImage('task', 't1', imageFile(bytes), store);
    expect(stored.path).toMatch(/^asset:\/\/image\/[0-9a-f]{64}\.png$/);
    expect(store.written).toEqual([`entity-images/${stored.path.slice('asset://image/'.length)}`]);
  });

  it('names both types when the same bytes are stored with another one', async () => {
    answers['images.select_entity_images'] = [{ id: 'i1', mime_type: 'image/png', refcount: 1 }];
    const error = await failure(storeImage('task', 't1', imageFile(pngBytes(), 'image/jpeg'), files()));
    expect(error).toEqual({
      code: 'IMAGE_HASH_MIME_MISMATCH',
      message: 'IMAGE_HASH_MIME_MISMATCH: Existing image with same bytes has MIME image/png, not image/jpeg.',
    });
  });

  it.each([
    [28, 'IMAGE_STORE_DISK_FULL', "IMAGE_STORE_DISK_FULL: Couldn't save image — disk full."],
    [13, 'IMAGE_STORE_PERMISSION', "IMAGE_STORE_PERMISSION: Couldn't save image — permission denied."],
    [1, 'IMAGE_STORE_PERMISSION', "IMAGE_STORE_PERMISSION: Couldn't save image — permission denied."],
    [
      5,
      'IMAGE_STORE_UNKNOWN',
      "IMAGE_STORE_UNKNOWN: Couldn't save image — failed to write file at path: /d/x with error: Input/output error (os error 5)",
    ],
  ])('maps a write failure with os error %i to %s and writes no row', async (errno, code, message) => {
    const text = `failed to write file at path: /d/x with error: ${errno === 5 ? 'Input/output error' : 'x'} (os error ${errno})`;
    const store = files({ writeFile: () => Promise.reject(text), mkdir: () => Promise.reject('exists') });
    expect(await failure(storeImage('task', 't1', imageFile(pngBytes()), store))).toEqual({ code, message });
    expect(executed).toEqual([]);
  });
});

describe('image signatures', () => {
  const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
  const png = pngBytes();
  it.each([
    ['image/png', new Uint8Array(), 'Image data is empty.'],
    ['image/png', png.slice(0, 19), 'Image data is truncated.'],
    ['image/png', Uint8Array.from([0, ...png.slice(1)]), 'PNG signature invalid.'],
    ['image/png', Uint8Array.from([...png.slice(0, 28), ...new Array(12).fill(0)]), 'PNG has no IEND chunk.'],
    ['image/png', png, null],
    ['image/jpeg', Uint8Array.from([0xff, 0xd8, 0xff]), 'JPEG signature invalid.'],
    ['image/jpeg', Uint8Array.from([0xff, 0xd8, 0xfe, 0, 0xff, 0xd9]), 'JPEG signature invalid.'],
    ['image/jpeg', Uint8Array.from([0xff, 0xd8, 0xff, 0, 0xff, 0xd8]), 'JPEG has no EOI marker.'],
    ['image/jpeg', jpegBytes(), null],
    ['image/gif', Uint8Array.from(ascii('GIF8;')), 'GIF data too short.'],
    ['image/gif', Uint8Array.from(ascii('GIF7a;')), 'GIF signature invalid.'],
    ['image/gif', Uint8Array.from(ascii('GIF89a')), 'GIF has no trailer.'],
    ['image/gif', Uint8Array.from(ascii('GIF89a;')), null],
    ['image/webp', Uint8Array.from(ascii('RIFF0000WEB')), 'WebP data too short.'],
    ['image/webp', Uint8Array.from(ascii('RIFX0000WEBP')), 'WebP signature invalid.'],
    ['image/webp', Uint8Array.from(ascii('RIFF0000WEBQ')), 'WebP signature invalid.'],
    ['image/webp', Uint8Array.from(ascii('RIFF0000WEBP')), null],
  ] as const)('%s %j', (type, bytes, problem) => {
    expect(imageSignatureProblem(bytes, type)).toBe(problem);
  });

  it('fails the store with IMAGE_CORRUPT', async () => {
    const bytes = Uint8Array.from([...pngBytes().slice(0, 28), ...new Array(12).fill(0)]);
    expect(await failure(storeImage('task', 't1', imageFile(bytes), files()))).toEqual({
      code: 'IMAGE_CORRUPT',
      message: 'IMAGE_CORRUPT: PNG has no IEND chunk.',
    });
  });
});

describe('releasing files', () => {
  it.each([
    'asset://image/../kestrow-beta.db',
    `asset://image/${'a'.repeat(64)}.png/../../kestrow-beta.db`,
    `asset://image/${'A'.repeat(64)}.png`,
    `asset://image/${'a'.repeat(63)}.png`,
    `asset://image/${'a'.repeat(64)}.exe`,
    `/etc/${'a'.repeat(64)}.png`,
  ])('removes no file for the stored path %s', async (filePath) => {
    answers['images.select_entity_images_3'] = [{ refcount: 0, file_path: filePath }];
    const store = files();
    await unlinkImage('i1', undefined, store);
    expect(store.removed).toEqual([]);
    expect(executed.map((c) => c.operation)).toContain('images.update_entity_images_2');
  });

  it('removes the content-addressed file of the last link', async () => {
    const name = `${'0123456789abcdef'.repeat(4)}.webp`;
    answers['images.select_entity_images_3'] = [{ refcount: 0, file_path: `asset://image/${name}` }];
    const store = files();
    await unlinkImage('i1', 'l1', store);
    expect(store.removed).toEqual([`entity-images/${name}`]);
  });

  it('ends a sweep whose listing fails with nothing removed', async () => {
    const store = files({ listFiles: () => Promise.reject('failed to read directory') });
    await expect(sweepOrphanImageFiles(store)).resolves.toEqual({ removed: [] });
  });
});
