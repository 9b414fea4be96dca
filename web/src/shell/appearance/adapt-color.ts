function linearise(channel: number): number {
  return channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
}

/** OKLCH of a "#rrggbb" colour, or null when the text is not one. */
export function hexToOklch(hex: string): { l: number; c: number; h: number } | null {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!match) return null;
  const [r, g, b] = [match[1], match[2], match[3]].map((part) => linearise(parseInt(part as string, 16) / 255)) as [
    number,
    number,
    number,
  ];
  const l = Math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const m = Math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const s = Math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const L = 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s;
  const a = 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s;
  const bb = 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s;
  let h = (Math.atan2(bb, a) * 180) / Math.PI;
  if (h < 0) h += 360;
  return { l: L, c: Math.sqrt(a * a + bb * bb), h };
}

/**
 * Lifts a domain colour that would be too dark to read on the dark surfaces; light colours
 * and every colour in the light appearance pass unchanged.
 */
export function adaptColorForDark(color: string, dark: boolean, strong = false): string {
  if (!dark) return color;
  const oklch = hexToOklch(color);
  if (!oklch) return color;
  const target = strong ? 0.75 : 0.65;
  if (oklch.l >= target) return color;
  const chroma = Math.min(oklch.c * (oklch.l > 0.3 ? 1 : 0.85), 0.15);
  return `oklch(${target.toFixed(2)} ${chroma.toFixed(3)} ${oklch.h.toFixed(1)})`;
}
