// The product mark, inline so the loading cover needs nothing from the network or the disk.
const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><rect width="64" height="64" rx="12" fill="#0b1f4d"/><path d="M32 8 L46 56 H40 L32 26 L24 56 H18 Z" fill="#f5a524"/><path d="M24 40 H40 M22 48 H42" stroke="#f5a524" stroke-width="3"/></svg>`;

export const LOGO_URL = `data:image/svg+xml,${encodeURIComponent(svg)}`;
