import type { Locator } from '@playwright/test';

/**
 * An element's colour as linear sRGB channels, converted by the browser itself (relative colour
 * syntax), whatever form the computed value takes (oklch, lab, rgb).
 */
export function linearColour(locator: Locator, property: 'color' | 'backgroundColor', pseudo?: '::placeholder'): Promise<number[]> {
  return locator.evaluate((element, [p, part]) => {
    const probe = document.createElement('span');
    document.body.appendChild(probe);
    probe.style.color = `color(from ${getComputedStyle(element, part ?? null)[p]} srgb-linear r g b)`;
    const converted = getComputedStyle(probe).color;
    probe.remove();
    const match = /^color\(srgb-linear ([-\d.e]+) ([-\d.e]+) ([-\d.e]+)/.exec(converted);
    if (!match) throw new Error(`cannot convert ${converted}`);
    return match.slice(1, 4).map((channel) => Math.min(1, Math.max(0, Number(channel))));
  }, [property, pseudo] as const);
}

function luminance([r = 0, g = 0, b = 0]: number[]): number {
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The WCAG contrast ratio of two colours given as linear sRGB channels. */
export function contrastRatio(first: number[], second: number[]): number {
  const [light = 0, dark = 0] = [luminance(first), luminance(second)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}
