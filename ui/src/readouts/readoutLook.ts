// Small rules of the readouts' looks.

/** The channels of a "#rrggbb" colour as 0 … 1, or null for anything else. */
function channels(color: string): [number, number, number] | null {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color.trim());
  return m ? (m.slice(1).map((h) => parseInt(h, 16) / 255) as [number, number, number]) : null;
}

/** Relative luminance (sRGB weights). */
function luminance([r, g, b]: [number, number, number]): number {
  const lin = (c: number) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

/** Black or white, whichever reads better on a "#rrggbb" background (white for anything else). */
export function textColorOn(background: string): string {
  const rgb = channels(background);
  if (!rgb) return "#ffffff";
  // Above the middle, dark text.
  return luminance(rgb) > 0.22 ? "#000000" : "#ffffff";
}

// Contrast of ordinary text against its background that reads well (WCAG's 4.5 : 1).
const READABLE_CONTRAST = 4.5;

/**
 * A card's colour for its value on the card's own background, black or white: the colour itself where it
 * reads (dark blue on black does not, nor yellow on white), else the same hue mixed with white (on black)
 * or black (on white) until it does. Other notations as they are.
 */
export function readableOn(color: string, background: "black" | "white"): string {
  const rgb = channels(color);
  if (!rgb) return color;
  const target = background === "black" ? 1 : 0;
  const contrast = (l: number) => (background === "black" ? (l + 0.05) / 0.05 : 1.05 / (l + 0.05));
  for (let step = 0; step <= 20; step++) {
    const mixed = rgb.map((c) => c + (target - c) * (step / 20)) as [number, number, number];
    if (contrast(luminance(mixed)) >= READABLE_CONTRAST) {
      return step === 0
        ? color
        : `#${mixed
            .map((c) =>
              Math.round(c * 255)
                .toString(16)
                .padStart(2, "0"),
            )
            .join("")}`;
    }
  }
  return background === "black" ? "#ffffff" : "#000000";
}
