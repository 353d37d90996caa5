// Bus messages cross the process as JSON, which has no dates, no NaN or infinities, no -0, no undefined and
// no binary arrays. A message is therefore written in a tagged form (docs/bridge.md, "Bus values") and read
// back on the receiving page, so a post from another window or a native worker arrives as a post from the
// same window would (after structuredClone). Plain JSON is its own tagged form, except an object whose only
// member name begins with "$": that is a tag, and a real object of that shape is escaped with "$object".

import { base64Bytes } from "./columns";

type Wire = null | boolean | number | string | Wire[] | { [key: string]: Wire };

const TYPED_ARRAYS = {
  Int8Array,
  Uint8Array,
  Uint8ClampedArray,
  Int16Array,
  Uint16Array,
  Int32Array,
  Uint32Array,
  Float32Array,
  Float64Array,
  BigInt64Array,
  BigUint64Array,
} as const;
type TypedArrayName = keyof typeof TYPED_ARRAYS;

function numberToWire(n: number): Wire {
  if (Number.isNaN(n)) return { $number: "NaN" };
  if (n === Infinity) return { $number: "Infinity" };
  if (n === -Infinity) return { $number: "-Infinity" };
  if (Object.is(n, -0)) return { $number: "-0" };
  return n;
}

const NUMBER_NAMES: Record<string, number> = {
  NaN: NaN,
  Infinity: Infinity,
  "-Infinity": -Infinity,
  "-0": -0,
};

function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  const step = 0x8000; // keeps String.fromCharCode's argument list small
  for (let i = 0; i < bytes.length; i += step) text += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(text);
}

// The decoded bytes in an ArrayBuffer of their own; undefined for text that is not base64.
function base64Buffer(text: string): ArrayBuffer | undefined {
  try {
    const bytes = base64Bytes(text);
    const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
    return (whole ? bytes : bytes.slice()).buffer as ArrayBuffer;
  } catch {
    return undefined;
  }
}

const viewBytes = (v: ArrayBufferView) => new Uint8Array(v.buffer, v.byteOffset, v.byteLength);

/** The tagged form of a message (one structuredClone would accept). */
export function toWire(value: unknown): Wire {
  // Objects met before, in the order first met; a second meeting writes {"$ref": index}, so shared and
  // circular references come back as they were.
  const seen = new Map<object, number>();
  const container = (o: object): Wire | null => {
    const index = seen.get(o);
    if (index !== undefined) return { $ref: index };
    seen.set(o, seen.size);
    return null;
  };

  const write = (v: unknown): Wire => {
    switch (typeof v) {
      case "number":
        return numberToWire(v);
      case "string":
      case "boolean":
        return v;
      case "undefined":
        return { $undefined: true };
      case "bigint":
        return { $bigint: v.toString() };
      case "object":
        break;
      default:
        throw new DOMException(`${typeof v} values cannot be posted on the bus`, "DataCloneError");
    }
    if (v === null) return null;
    if (v instanceof Date) {
      const ms = v.getTime();
      return { $date: Number.isNaN(ms) ? null : ms };
    }
    if (ArrayBuffer.isView(v)) {
      const type = v instanceof DataView ? "DataView" : v.constructor.name;
      return { $bytes: { type, base64: bytesToBase64(viewBytes(v)) } };
    }
    if (Object.prototype.toString.call(v) === "[object ArrayBuffer]")
      return { $bytes: { type: "ArrayBuffer", base64: bytesToBase64(new Uint8Array(v as ArrayBuffer)) } };
    if (v instanceof RegExp) return { $regexp: { source: v.source, flags: v.flags } };
    if (v instanceof Error) return { $error: { name: v.name, message: v.message } };
    if (v instanceof Boolean || v instanceof Number || v instanceof String) return write(v.valueOf());
    const ref = container(v);
    if (ref) return ref;
    if (Array.isArray(v)) {
      const out: Wire[] = new Array<Wire>(v.length);
      for (let i = 0; i < v.length; i++) out[i] = i in v ? write(v[i]) : { $hole: true };
      return out;
    }
    if (v instanceof Map) return { $map: [...v].map(([key, item]) => [write(key), write(item)]) };
    if (v instanceof Set) return { $set: [...v].map(write) };
    const out: { [key: string]: Wire } = {};
    const keys = Object.keys(v);
    for (const key of keys) setMember(out, key, write((v as Record<string, unknown>)[key]));
    return keys.length === 1 && keys[0].startsWith("$") ? { $object: out } : out;
  };
  return write(value);
}

// "__proto__" read from outside becomes a member, never the object's prototype.
function setMember(target: Record<string, unknown>, key: string, value: unknown): void {
  if (key === "__proto__")
    Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
  else target[key] = value;
}

const isHole = (w: unknown) =>
  typeof w === "object" &&
  w !== null &&
  Object.keys(w).length === 1 &&
  (w as { $hole?: unknown }).$hole === true;

// The errors structuredClone keeps by name; any other becomes an Error, as there.
const ERRORS: Record<string, ErrorConstructor> = {
  Error,
  EvalError,
  RangeError,
  ReferenceError,
  SyntaxError,
  TypeError,
  URIError,
};

function isTypedArrayName(name: unknown): name is TypedArrayName {
  return typeof name === "string" && Object.hasOwn(TYPED_ARRAYS, name);
}

function bytesFromWire(tag: unknown): unknown {
  const { type, base64 } = (tag ?? {}) as { type?: unknown; base64?: unknown };
  if (typeof base64 !== "string") return undefined;
  const buffer = base64Buffer(base64);
  if (buffer === undefined) return undefined;
  if (type === "ArrayBuffer") return buffer;
  if (type === "DataView") return new DataView(buffer);
  if (!isTypedArrayName(type)) return undefined;
  const View = TYPED_ARRAYS[type];
  if (buffer.byteLength % View.BYTES_PER_ELEMENT !== 0) return undefined;
  return new View(buffer);
}

/**
 * A message as the page uses it, from its tagged form. Anything else that is already a value (a column set
 * the bridge made) passes through unchanged; an unknown tag stays the plain object it is.
 */
export function fromWire(wire: unknown): unknown {
  const made: object[] = []; // containers in the order the writer met them, for $ref

  const readObject = (source: Record<string, unknown>): Record<string, unknown> => {
    const out: Record<string, unknown> = {};
    made.push(out);
    for (const key of Object.keys(source)) setMember(out, key, read(source[key]));
    return out;
  };

  const read = (w: unknown): unknown => {
    if (typeof w !== "object" || w === null) return w;
    if (Array.isArray(w)) {
      const out: unknown[] = new Array<unknown>(w.length);
      made.push(out);
      for (let i = 0; i < w.length; i++) if (!isHole(w[i])) out[i] = read(w[i]);
      return out;
    }
    if (Object.getPrototypeOf(w) !== Object.prototype) return w; // already a value (ColumnSet)
    const source = w as Record<string, unknown>;
    const keys = Object.keys(source);
    if (keys.length !== 1 || !keys[0].startsWith("$")) return readObject(source);
    const tag = source[keys[0]];
    switch (keys[0]) {
      case "$number":
        if (typeof tag === "string" && Object.hasOwn(NUMBER_NAMES, tag)) return NUMBER_NAMES[tag];
        break;
      case "$undefined":
        return undefined;
      case "$date":
        if (tag === null) return new Date(NaN);
        if (typeof tag === "number") return new Date(tag);
        break;
      case "$bigint":
        if (typeof tag === "string" && /^-?\d+$/.test(tag)) return BigInt(tag);
        break;
      case "$bytes": {
        const bytes = bytesFromWire(tag);
        if (bytes !== undefined) return bytes;
        break;
      }
      case "$regexp": {
        const { source: pattern, flags } = (tag ?? {}) as { source?: unknown; flags?: unknown };
        if (typeof pattern === "string" && typeof flags === "string") {
          try {
            return new RegExp(pattern, flags);
          } catch {
            break;
          }
        }
        break;
      }
      case "$error": {
        const { name, message } = (tag ?? {}) as { name?: unknown; message?: unknown };
        const Made = typeof name === "string" && Object.hasOwn(ERRORS, name) ? ERRORS[name] : Error;
        return new Made(typeof message === "string" ? message : "");
      }
      case "$ref":
        if (typeof tag === "number" && Number.isInteger(tag) && tag >= 0 && tag < made.length)
          return made[tag];
        break;
      case "$map":
        if (Array.isArray(tag)) {
          const map = new Map<unknown, unknown>();
          made.push(map);
          for (const entry of tag)
            if (Array.isArray(entry) && entry.length === 2) map.set(read(entry[0]), read(entry[1]));
          return map;
        }
        break;
      case "$set":
        if (Array.isArray(tag)) {
          const set = new Set<unknown>();
          made.push(set);
          for (const item of tag) set.add(read(item));
          return set;
        }
        break;
      case "$object":
        if (typeof tag === "object" && tag !== null && !Array.isArray(tag))
          return readObject(tag as Record<string, unknown>);
        break;
    }
    return readObject(source); // not a tag this page knows: the object as sent
  };
  return read(wire);
}
