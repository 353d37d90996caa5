// Column sets (docs/bridge.md): large numeric results, such as the history series, arrive as columns (one
// shared time column, one value column per name, packed) rather than as JSON point objects.
export const COLUMNS_KEY = "$columns";

// A point as chart panels take it: x the time in ms since 1970 (null where the record's time was not a
// date), y the value.
export interface Point {
  x: number | null;
  y: number;
}

// How one column crosses: doubles; one value for the whole column, with no bytes; or whole numbers sent as
// `u - base` in 1 to 4 bytes, each value being (base + u) / 10^d (the engine packs a column so only when that
// gives every value back exactly).
type Packing = ["f64"] | ["const", number] | ["u8" | "u16" | "u24" | "u32", number, number];

// The set as it appears in a frame: names[0] is the time column; the bytes are base64 text (text frames)
// or follow the JSON in the same binary frame. Without `packing` every column is doubles.
interface ColumnSetMarker {
  names: string[];
  length: number;
  packing?: Packing[];
  base64?: string;
}

const PACKED_WIDTH = { f64: 8, const: 0, u8: 1, u16: 2, u24: 3, u32: 4 } as const;

function isPacking(value: unknown): value is Packing {
  if (!Array.isArray(value)) return false;
  const [kind, a, b] = value as unknown[];
  if (kind === "f64") return value.length === 1;
  if (kind === "const") return value.length === 2 && typeof a === "number";
  return (
    (kind === "u8" || kind === "u16" || kind === "u24" || kind === "u32") &&
    value.length === 3 &&
    Number.isInteger(a) &&
    (a as number) >= 0 &&
    (a as number) <= 22 &&
    Number.isSafeInteger(b)
  );
}

// Bytes of one packed column: its values, padded to a multiple of 8.
const packedBytes = (p: Packing, length: number) => Math.ceil((PACKED_WIDTH[p[0]] * length) / 8) * 8;

// The received bytes of one result: never written, so every receiver's set can read the same ones.
interface PackedColumns {
  readonly buffer: ArrayBuffer;
  readonly packing: readonly Packing[]; // time first
  readonly offsets: readonly number[]; // where each column starts in `buffer`
}

// The columns of one result. Every value column is also an own, enumerable member under its name (for
// history results the `<field>_array` names) giving that column as points {x, y}. A column is made a
// Float64Array of its own on first read and kept: a history result holds 196 columns, a chart shows a
// few, and a page that had to write all of them out first would wait on the memory for every one.
export class ColumnSet {
  readonly names: readonly string[];
  readonly length: number;
  private readonly source: PackedColumns;
  private readonly index = new Map<string, number>();
  private readonly columns: (Float64Array | undefined)[];
  private readonly pointCache = new Map<string, Point[]>();
  [name: string]: unknown;

  constructor(names: readonly string[], length: number, source: PackedColumns) {
    this.names = names;
    this.length = length;
    this.source = source;
    this.columns = new Array<Float64Array | undefined>(names.length + 1);
    names.forEach((name, i) => {
      this.index.set(name, i + 1);
      if (name in this) return; // never shadows a member of the set itself
      Object.defineProperty(this, name, { enumerable: true, get: () => this.points(name) });
    });
  }

  // The time column: ms since 1970, NaN where a record's time was not a date.
  get time(): Float64Array {
    return this.columnAt(0);
  }

  // The value column of `name`, this set's own.
  column(name: string): Float64Array | undefined {
    const i = this.index.get(name);
    return i === undefined ? undefined : this.columnAt(i);
  }

  // The column of `name` as points, made once.
  points(name: string): Point[] | undefined {
    const cached = this.pointCache.get(name);
    if (cached) return cached;
    const ys = this.column(name);
    if (!ys) return undefined;
    const xs = this.time;
    const out: Point[] = new Array<Point>(xs.length);
    for (let i = 0; i < xs.length; i++) out[i] = { x: Number.isNaN(xs[i]) ? null : xs[i], y: ys[i] };
    this.pointCache.set(name, out);
    return out;
  }

  // A set for another receiver: the same received bytes, its own columns once read, so that no receiver
  // sees another's changes.
  clone(): ColumnSet {
    return new ColumnSet(this.names, this.length, this.source);
  }

  private columnAt(i: number): Float64Array {
    let column = this.columns[i];
    if (!column) {
      column = unpackColumn(this.source.packing[i], this.length, this.source.buffer, this.source.offsets[i]);
      this.columns[i] = column;
    }
    return column;
  }
}

// One column as doubles.
function unpackColumn(p: Packing, length: number, buffer: ArrayBuffer, at: number): Float64Array {
  const out = new Float64Array(length);
  if (p[0] === "f64") out.set(new Float64Array(buffer, at, length));
  else if (p[0] === "const") out.fill(p[1]);
  else {
    const [kind, decimals, base] = p;
    const scale = 10 ** decimals;
    if (kind === "u8") fromWhole(out, new Uint8Array(buffer, at, length), base, scale);
    else if (kind === "u16") fromWhole(out, new Uint16Array(buffer, at, length), base, scale);
    else if (kind === "u32") fromWhole(out, new Uint32Array(buffer, at, length), base, scale);
    else fromTriples(out, new Uint8Array(buffer, at, length * 3), base, scale);
  }
  return out;
}

function fromWhole(out: Float64Array, u: ArrayLike<number>, base: number, scale: number): void {
  for (let i = 0; i < u.length; i++) out[i] = (base + u[i]) / scale;
}

// Three bytes each, little-endian.
function fromTriples(out: Float64Array, b: Uint8Array, base: number, scale: number): void {
  for (let i = 0, j = 0; i < out.length; i++, j += 3)
    out[i] = (base + (b[j] | (b[j + 1] << 8) | (b[j + 2] << 16))) / scale;
}

function isMarker(value: unknown): value is ColumnSetMarker {
  if (typeof value !== "object" || value === null) return false;
  const m = value as Record<string, unknown>;
  return (
    Array.isArray(m.names) &&
    m.names.length > 0 &&
    m.names.every((n) => typeof n === "string") &&
    typeof m.length === "number" &&
    Number.isInteger(m.length) &&
    m.length >= 0 &&
    (m.packing === undefined ||
      (Array.isArray(m.packing) && m.packing.length === m.names.length && m.packing.every(isPacking)))
  );
}

// The marker object of a message that is a column set, or null.
export function columnSetMarker(message: unknown): unknown {
  if (typeof message !== "object" || message === null || Array.isArray(message)) return null;
  return COLUMNS_KEY in message ? (message as Record<string, unknown>)[COLUMNS_KEY] : null;
}

type Uint8ArrayWithBase64 = typeof Uint8Array & { fromBase64?: (text: string) => Uint8Array };

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
let lookup: Uint8Array | null = null;

// Base64 to bytes: the engine's own decoder where it has one, else a table.
export function base64Bytes(text: string): Uint8Array {
  const native = (Uint8Array as Uint8ArrayWithBase64).fromBase64;
  if (native) return native(text);
  if (!lookup) {
    lookup = new Uint8Array(128).fill(255);
    for (let i = 0; i < ALPHABET.length; i++) lookup[ALPHABET.charCodeAt(i)] = i;
  }
  const table = lookup;
  let end = text.length;
  while (end > 0 && text[end - 1] === "=") end--;
  if (text.length % 4 !== 0 || text.length - end > 2) throw new Error("not base64");
  const out = new Uint8Array((end * 3) >> 2);
  let bits = 0;
  let count = 0;
  let at = 0;
  for (let i = 0; i < end; i++) {
    const code = text.charCodeAt(i);
    const v = code < 128 ? table[code] : 255;
    if (v === 255) throw new Error("not base64");
    bits = (bits << 6) | v;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out[at++] = (bits >> count) & 0xff;
    }
  }
  return out;
}

// Turns a column-set marker into a ColumnSet. `binary` is the frame's bytes when the set came in a binary
// frame (docs/bridge.md); otherwise the marker carries base64. Throws on a set that does not add up.
export function readColumnSet(
  marker: unknown,
  binary?: { buffer: ArrayBuffer; byteOffset: number },
): ColumnSet {
  if (!isMarker(marker)) throw new Error("malformed column set");
  const { names, length } = marker;
  const packing: Packing[] = marker.packing ?? names.map(() => ["f64"]);
  let buffer: ArrayBuffer;
  let at: number;
  let end: number;
  if (binary) {
    if (binary.byteOffset % 8 !== 0) throw new Error("column set bytes are not aligned");
    ({ buffer, byteOffset: at } = binary);
    end = buffer.byteLength;
  } else {
    if (typeof marker.base64 !== "string") throw new Error("column set without its bytes");
    const bytes = base64Bytes(marker.base64);
    // A fresh Uint8Array from the decoders starts at offset 0 of its own buffer.
    ({ buffer, byteOffset: at } = bytes as { buffer: ArrayBuffer; byteOffset: number });
    end = at + bytes.byteLength;
  }
  const offsets = packing.map((p) => {
    const start = at;
    at += packedBytes(p, length);
    return start;
  });
  if (at !== end) throw new Error("column set bytes do not match its names and length");
  return new ColumnSet(names.slice(1), length, { buffer, packing, offsets });
}

// Splits a binary frame into its JSON text and where the column bytes start.
export function splitBinaryFrame(frame: ArrayBuffer): { text: string; bytesAt: number } {
  if (frame.byteLength < 4) throw new Error("binary frame too short");
  const textLength = new DataView(frame).getUint32(0, true);
  if (4 + textLength > frame.byteLength) throw new Error("binary frame too short");
  const text = new TextDecoder().decode(new Uint8Array(frame, 4, textLength));
  return { text, bytesAt: Math.ceil((4 + textLength) / 8) * 8 };
}
