/** Small image files for tests: bytes that pass the store's signature checks, and File-like inputs. */
import type { ImageFileInput } from '../images';

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const IEND_CHUNK = [0, 0, 0, 0, 73, 69, 78, 68, 0xae, 0x42, 0x60, 0x82];

/** A PNG of `length` bytes (at least 20) whose filler is `seed`, so different seeds differ in content. */
export function pngBytes(seed = 1, length = 40): Uint8Array {
  const bytes = new Uint8Array(length);
  bytes.set(PNG_SIGNATURE, 0);
  bytes.fill(seed & 0xff, PNG_SIGNATURE.length, length - IEND_CHUNK.length);
  bytes.set(IEND_CHUNK, length - IEND_CHUNK.length);
  return bytes;
}

export function jpegBytes(seed = 1): Uint8Array {
  return Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, seed & 0xff, 0, 0xff, 0xd9]);
}

export interface FakeImageFile extends ImageFileInput {
  /** How often the store read the bytes. */
  readonly reads: number;
}

export function imageFile(bytes: Uint8Array, type = 'image/png', size = bytes.length): FakeImageFile {
  let reads = 0;
  return {
    name: 'pasted',
    type,
    size,
    get reads() {
      return reads;
    },
    async arrayBuffer() {
      reads++;
      return bytes.slice().buffer;
    },
  };
}
