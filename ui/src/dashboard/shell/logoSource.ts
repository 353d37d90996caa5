/** An image source for a logo setting: a data URL as it is, bare Base64 as a PNG. */
export function logoSource(value: unknown): string {
  const text = typeof value === "string" ? value : "";
  return text.startsWith("data:") ? text : `data:image/png;base64,${text}`;
}
