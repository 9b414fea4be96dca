/** The accepted image types, their file extensions and the checks that the bytes really are one. */

export const IMAGE_EXTENSIONS = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/webp': 'webp',
  'image/gif': 'gif',
} as const;

export type ImageMimeType = keyof typeof IMAGE_EXTENSIONS;

export function isAcceptedImageType(type: string): type is ImageMimeType {
  return Object.hasOwn(IMAGE_EXTENSIONS, type);
}

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

function ascii(text: string): number[] {
  return Array.from(text, (c) => c.charCodeAt(0));
}

function startsWith(bytes: Uint8Array, expected: readonly number[], offset = 0): boolean {
  return expected.every((b, i) => bytes[offset + i] === b);
}

function contains(bytes: Uint8Array, needle: readonly number[]): boolean {
  for (let i = 0; i + needle.length <= bytes.length; i++) {
    if (startsWith(bytes, needle, i)) return true;
  }
  return false;
}

/** The reason the bytes do not look like `type`, or null when they do. */
export function imageSignatureProblem(bytes: Uint8Array, type: ImageMimeType): string | null {
  if (bytes.length === 0) return 'Image data is empty.';
  switch (type) {
    case 'image/png':
      if (bytes.length < 20) return 'Image data is truncated.';
      if (!startsWith(bytes, PNG_SIGNATURE)) return 'PNG signature invalid.';
      if (!contains(bytes.subarray(bytes.length - 12), ascii('IEND'))) return 'PNG has no IEND chunk.';
      return null;
    case 'image/jpeg':
      if (bytes.length < 4 || !startsWith(bytes, [0xff, 0xd8, 0xff])) return 'JPEG signature invalid.';
      if (!startsWith(bytes, [0xff, 0xd9], bytes.length - 2)) return 'JPEG has no EOI marker.';
      return null;
    case 'image/gif':
      if (bytes.length < 6) return 'GIF data too short.';
      if (!startsWith(bytes, ascii('GIF8'))) return 'GIF signature invalid.';
      if (bytes[bytes.length - 1] !== 59) return 'GIF has no trailer.';
      return null;
    case 'image/webp':
      if (bytes.length < 12) return 'WebP data too short.';
      if (!startsWith(bytes, ascii('RIFF')) || !startsWith(bytes, ascii('WEBP'), 8)) return 'WebP signature invalid.';
      return null;
  }
}
