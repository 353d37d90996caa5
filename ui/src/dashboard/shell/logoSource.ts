/**
 * An image source for a logo setting: a data URL as it is, bare Base64 as a PNG; null while there is no logo
 * (an image without a source would draw the browser's broken-image icon).
 */
export function logoSource(value: unknown): string | null {
  const text = typeof value === "string" ? value.trim() : "";
  if (text === "" || text === "data:" || text === "undefined" || text === "null") return null;
  return text.startsWith("data:") ? text : `data:image/png;base64,${text}`;
}
