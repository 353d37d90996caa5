// Column sets (docs/bridge.md): large numeric results, such as the history series, arrive as Float64 columns
// (one shared time column, one value column per name) rather than as JSON point objects.
export const COLUMNS_KEY = "$columns";

// A point as chart panels take it: x the time in ms since 1970 (null where the record's time was not a
// date), y the value.
export interface Point {
  x: number | null;
  y: number;
}

// How one column crosses: doubles; integers to divide by 10^d (exact for every value, the engine checks);
// one value for the whole column, with no bytes.
type Packing = ["f64"] | ["i32", number] | ["i16", number] | ["const", number];

// The set as it appears in a frame: names[0] is the time column; the bytes are base64 text (text frames)
// or follow the JSON in the same binary frame. Without `packing` every column is doubles.
interface ColumnSetMarker {
  names: string[];
  length: number;
  packing?: Packing[];
  base64?: string;
}

const PACKED_WIDTH = { f64: 8, i32: 4, i16: 2, const: 0 } as const;

function isPacking(value: unknown): value is Packing {
  if (!Array.isArray(value)) return false;
  const [kind, arg] = value as unknown[];
  if (kind === "f64") return value.length === 1;
  if (kind === "i32" || kind === "i16")
    return value.length === 2 && Number.isInteger(arg) && (arg as number) >= 0 && (arg as number) <= 22;
  return kind === "const" && value.length === 2 && typeof arg === "number";
}

// Bytes of one packed column: its values, padded to a multiple of 8.
const packedBytes = (p: Packing, length: number) => Math.ceil((PACKED_WIDTH[p[0]] * length) / 8) * 8;

// The columns of one result. Every value column is also an own, enumerable member under its name (for
// history results the `<field>_array` names) giving that column as points {x, y}, built on first read
// and kept; the transfer and the typed arrays stay columnar.
export class ColumnSet {
  readonly time: Float64Array;
  readonly names: readonly string[];
  private readonly values = new Map<string, Float64Array>();
  private readonly pointCache = new Map<string, Point[]>();
  [name: string]: unknown;

  // `buffer` holds names.length + 1 columns of `length` doubles from `byteOffset` on: time first.
  constructor(names: readonly string[], length: number, buffer: ArrayBuffer, byteOffset = 0) {
    this.time = new Float64Array(buffer, byteOffset, length);
    this.names = names;
    names.forEach((name, i) => {
      this.values.set(name, new Float64Array(buffer, byteOffset + (i + 1) * length * 8, length));
      if (name in this) return; // never shadows a member of the set itself
      Object.defineProperty(this, name, { enumerable: true, get: () => this.points(name) });
    });
  }

  get length(): number {
    return this.time.length;
  }

  // The value column of `name`, as stored (no copy).
  column(name: string): Float64Array | undefined {
    return this.values.get(name);
  }

  // The column of `name` as points, made once.
  points(name: string): Point[] | undefined {
    const cached = this.pointCache.get(name);
    if (cached) return cached;
    const ys = this.values.get(name);
    if (!ys) return undefined;
    const xs = this.time;
    const out: Point[] = new Array<Point>(xs.length);
    for (let i = 0; i < xs.length; i++) out[i] = { x: Number.isNaN(xs[i]) ? null : xs[i], y: ys[i] };
    this.pointCache.set(name, out);
    return out;
  }

  // A copy for another receiver: one copy of all columns, so that no receiver sees another's changes.
  clone(): ColumnSet {
    const count = this.names.length + 1;
    const bytes = new Uint8Array(this.time.buffer, this.time.byteOffset, count * this.length * 8);
    return new ColumnSet(this.names, this.length, bytes.slice().buffer);
  }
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
// frame (docs/bridge.md); otherwise the marker carries base64. Packed columns are made doubles again here,
// so every reader sees Float64 columns. Throws on a set that does not add up.
export function readColumnSet(
  marker: unknown,
  binary?: { buffer: ArrayBuffer; byteOffset: number },
): ColumnSet {
  if (!isMarker(marker)) throw new Error("malformed column set");
  const { names, length } = marker;
  const packing: Packing[] = marker.packing ?? names.map(() => ["f64"]);
  const size = packing.reduce((sum, p) => sum + packedBytes(p, length), 0);
  let buffer: ArrayBuffer;
  let byteOffset: number;
  if (binary) {
    if (binary.byteOffset % 8 !== 0 || binary.buffer.byteLength - binary.byteOffset !== size)
      throw new Error("column set bytes do not match its names and length");
    ({ buffer, byteOffset } = binary);
  } else {
    if (typeof marker.base64 !== "string") throw new Error("column set without its bytes");
    const bytes = base64Bytes(marker.base64);
    if (bytes.byteLength !== size) throw new Error("column set bytes do not match its names and length");
    // A fresh Uint8Array from the decoders starts at offset 0 of its own buffer.
    ({ buffer, byteOffset } = bytes as { buffer: ArrayBuffer; byteOffset: number });
  }
  if (packing.every((p) => p[0] === "f64")) return new ColumnSet(names.slice(1), length, buffer, byteOffset); // read in place
  return new ColumnSet(names.slice(1), length, unpack(packing, length, buffer, byteOffset));
}

// All columns as doubles in one new buffer, one after the other.
function unpack(packing: Packing[], length: number, buffer: ArrayBuffer, byteOffset: number): ArrayBuffer {
  const out = new Float64Array(packing.length * length);
  let at = byteOffset;
  packing.forEach((p, c) => {
    const column = out.subarray(c * length, (c + 1) * length);
    if (p[0] === "const") column.fill(p[1]);
    else if (p[0] === "f64") column.set(new Float64Array(buffer, at, length));
    else {
      const ints = p[0] === "i32" ? new Int32Array(buffer, at, length) : new Int16Array(buffer, at, length);
      const scale = 10 ** p[1];
      for (let i = 0; i < length; i++) column[i] = ints[i] / scale;
    }
    at += packedBytes(p, length);
  });
  return out.buffer;
}

// Splits a binary frame into its JSON text and where the column bytes start.
export function splitBinaryFrame(frame: ArrayBuffer): { text: string; bytesAt: number } {
  if (frame.byteLength < 4) throw new Error("binary frame too short");
  const textLength = new DataView(frame).getUint32(0, true);
  if (4 + textLength > frame.byteLength) throw new Error("binary frame too short");
  const text = new TextDecoder().decode(new Uint8Array(frame, 4, textLength));
  return { text, bytesAt: Math.ceil((4 + textLength) / 8) * 8 };
}
