// Reads a tools settings file (JSON). Options given on the command line win over the file.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';

export function loadSettings(file) {
  if (!file) return {};
  const parsed = JSON.parse(readFileSync(file, 'utf8'));
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
    throw new Error(`${file}: expected a JSON object`);
  }
  // Paths in the file are relative to the file, so the demo settings work from any folder.
  for (const [k, v] of Object.entries(parsed)) {
    if (k.endsWith('_file') && typeof v === 'string' && v) parsed[k] = resolve(dirname(file), v);
  }
  return parsed;
}

// First value that is neither undefined nor null nor ''.
export function pick(...values) {
  return values.find((v) => v !== undefined && v !== null && v !== '');
}

const LOOPBACK = new Set(['127.0.0.1', '::1', 'localhost']);
export function isLoopback(host) {
  return LOOPBACK.has(host) || /^127\.\d+\.\d+\.\d+$/.test(host);
}
