// The image store on the real host: rows through the registered operations, files through the
// shell's file service inside its scopes, and reads through the asset scheme's path check.
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { query } from '../data';
import { commandRunnerPath } from '../data/testing/command-runner';
import { invoke } from '../bridge/invoke';
import { deleteAllImages, setImageAltText, storeImage, sweepOrphanImageFiles, unlinkImage } from './images';
import { imageFile, pngBytes } from './testing/image-bytes';
import { checkFileRows } from './testing/file-rows';
import { startHostDatabase, type HostDatabase } from './testing/host-database';

describe.skipIf(!commandRunnerPath())('images on the desktop host', () => {
  let host: HostDatabase;
  let imagesDir = '';

  beforeEach(async () => {
    host = await startHostDatabase();
    imagesDir = path.join(host.runner.dataFolder, 'entity-images');
  });

  afterEach(() => host.stop());

  const sha256 = (bytes: Uint8Array) => createHash('sha256').update(bytes).digest('hex');
  const assetUrl = (name: string) => `asset://localhost/${encodeURIComponent(path.join(imagesDir, name))}`;
  const image = async (hash: string) =>
    (await query<{ id: string; refcount: number }>('images.select_entity_images', [hash]))[0] ?? null;
  const links = (type: string, id: string) => query<{ image_id: string; id: string }>('images.select_entity_image_links', [type, id]);

  it('stores one file for two notes, counts the links and removes row and file with the last', async () => {
    const bytes = pngBytes(3);
    const hash = sha256(bytes);
    const name = `${hash}.png`;

    const first = await storeImage('task', 'task-1', imageFile(bytes));
    const second = await storeImage('project', 'project-1', imageFile(bytes));
    expect(first.path).toBe(`asset://image/${name}`);
    expect(second.imageId).toBe(first.imageId);
    expect(second.linkId).not.toBe(first.linkId);
    expect(readdirSync(imagesDir)).toEqual([name]);
    expect(new Uint8Array(readFileSync(path.join(imagesDir, name)))).toEqual(bytes);
    expect(await image(hash)).toMatchObject({ id: first.imageId, refcount: 2, mime_type: 'image/png' });
    expect(await query('images.select_entity_images_3', [first.imageId])).toEqual([{ refcount: 2, file_path: first.path }]);
    expect(await invoke<number[]>('runner:asset', { url: assetUrl(name) })).toEqual(Array.from(bytes));

    await unlinkImage(first.imageId, first.linkId);
    expect(await image(hash)).toMatchObject({ refcount: 1 });
    expect(existsSync(path.join(imagesDir, name))).toBe(true);
    expect(await links('task', 'task-1')).toEqual([]);

    // The notes know an image by its URL, so releasing by content hash must work too.
    await unlinkImage(hash);
    expect(await image(hash)).toBeNull();
    expect(await query('images.select_entity_images_3', [first.imageId])).toEqual([{ refcount: 0, file_path: first.path }]);
    expect(readdirSync(imagesDir)).toEqual([]);
    await expect(invoke('runner:asset', { url: assetUrl(name) })).rejects.toBe('Not Found');
  });

  it('reuses the link when the same image is pasted twice into one note', async () => {
    const bytes = pngBytes(4);
    const first = await storeImage('task', 'task-1', imageFile(bytes));
    const again = await storeImage('task', 'task-1', imageFile(bytes));
    expect(again).toEqual(first);
    expect(await links('task', 'task-1')).toEqual([{ image_id: first.imageId, id: first.linkId }]);
    expect(await image(sha256(bytes))).toMatchObject({ refcount: 1 });
  });

  it('writes a file again that was deleted by hand, and revives a released row with a fresh link', async () => {
    const bytes = pngBytes(5);
    const name = `${sha256(bytes)}.png`;
    const first = await storeImage('task', 'task-1', imageFile(bytes));
    rmSync(path.join(imagesDir, name));
    const second = await storeImage('task', 'task-2', imageFile(bytes));
    expect(new Uint8Array(readFileSync(path.join(imagesDir, name)))).toEqual(bytes);

    await unlinkImage(first.imageId, first.linkId);
    await unlinkImage(second.imageId, second.linkId);
    expect(existsSync(path.join(imagesDir, name))).toBe(false);
    const revived = await storeImage('task', 'task-1', imageFile(bytes));
    expect(revived.imageId).toBe(first.imageId);
    expect(revived.linkId).not.toBe(first.linkId);
    expect(await image(sha256(bytes))).toMatchObject({ id: first.imageId, refcount: 1 });
    expect(existsSync(path.join(imagesDir, name))).toBe(true);
  });

  it('refuses the same bytes under another type', async () => {
    await storeImage('task', 'task-1', imageFile(pngBytes(6)));
    await expect(storeImage('task', 'task-1', imageFile(pngBytes(6), 'image/gif'))).rejects.toThrow(
      'IMAGE_HASH_MIME_MISMATCH: Existing image with same bytes has MIME image/png, not image/gif.',
    );
  });

  it('sets the alt text of one link', async () => {
    const stored = await storeImage('task', 'task-1', imageFile(pngBytes(7)));
    const other = await storeImage('task', 'task-2', imageFile(pngBytes(7)));
    await setImageAltText(stored.linkId, 'A sketch of the plan');
    expect(
      checkFileRows(host.dbFile, 'SELECT id, alt_text FROM entity_image_links ORDER BY id', [
        `${stored.linkId}|A sketch of the plan`,
        `${other.linkId}|NULL`,
      ]),
    ).toBe('');
  });

  it('sweeps files that no live image uses and keeps the others; removing all empties folder and tables', async () => {
    const kept = await storeImage('task', 'task-1', imageFile(pngBytes(8)));
    const keptName = kept.path.slice('asset://image/'.length);
    const orphan = `${'f'.repeat(64)}.png`;
    writeFileSync(path.join(imagesDir, orphan), pngBytes(9));
    writeFileSync(path.join(imagesDir, `${keptName}.tmp`), pngBytes(8));

    expect((await sweepOrphanImageFiles()).removed.sort()).toEqual([`${keptName}.tmp`, orphan].sort());
    expect(readdirSync(imagesDir)).toEqual([keptName]);

    await deleteAllImages();
    expect(readdirSync(imagesDir)).toEqual([]);
    expect(await query('images.select_entity_images_2', [sha256(pngBytes(8))])).toEqual([]);
    expect(await links('task', 'task-1')).toEqual([]);
  });

  it('is refused outside the image folders by the file service and the asset scheme', async () => {
    const dbFile = host.dbFile;
    await expect(invoke('plugin:fs|write_file', { path: 'kestrow-beta.db', data: [1], options: { baseDir: 14 } })).rejects.toBe(
      `forbidden path: ${dbFile}`,
    );
    await expect(invoke('plugin:fs|remove', { path: 'entity-images/../kestrow-beta.db', options: { baseDir: 14 } })).rejects.toBe(
      `forbidden path: ${host.runner.dataFolder}/entity-images/../kestrow-beta.db`,
    );
    await expect(invoke('runner:asset', { url: `asset://localhost/${encodeURIComponent(dbFile)}` })).rejects.toBe(
      `forbidden path: ${dbFile}`,
    );
    expect(existsSync(dbFile)).toBe(true);
    // Inside the scope, the operating system's reason travels with its number.
    await expect(
      invoke('plugin:fs|write_file', { path: 'profiles/p/entity-images/x.png', data: [1], options: { baseDir: 14 } }),
    ).rejects.toMatch(/^failed to open file at path: .*\/x\.png with error: No such file or directory \(os error 2\)$/);
  });
});
