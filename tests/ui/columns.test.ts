import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BusEndpoint, closeAllEndpoints, listen, setTransport } from "../../ui/src/host";
import { ColumnSet, base64Bytes, readColumnSet } from "../../ui/src/host/columns";
import { FakeTransport } from "./fakeTransport";
import { flushBus } from "./flushBus";

// Column sets as the process sends them (docs/bridge.md): time column first, then one column per name.
const TIME = [1765792800000, NaN, 1765792802000];
const COLUMNS: Record<string, number[]> = {
  hook_load_array: [-999.25, 0, 4.5],
  hole_depth_array: [1e308, -1e-308, 123.56],
};
const NAMES = ["x", ...Object.keys(COLUMNS)];

function columnBytes(): Uint8Array {
  const all = new Float64Array([...TIME, ...Object.values(COLUMNS).flat()]);
  return new Uint8Array(all.buffer);
}

function textEvent(): string {
  const base64 = Buffer.from(columnBytes()).toString("base64");
  const data = { $columns: { names: NAMES, length: TIME.length, base64 } };
  return JSON.stringify({ v: 2, event: "bus", payload: { channel: "chart_one_old", data } });
}

// [u32 LE length][JSON][zero padding to a multiple of 8][columns]
function binaryEvent(bytes = columnBytes()): ArrayBuffer {
  const data = { $columns: { names: NAMES, length: TIME.length } };
  const json = new TextEncoder().encode(
    JSON.stringify({ v: 2, event: "bus", payload: { channel: "chart_one_old", data } }),
  );
  const start = Math.ceil((4 + json.length) / 8) * 8;
  const frame = new Uint8Array(start + bytes.length);
  new DataView(frame.buffer).setUint32(0, json.length, true);
  frame.set(json, 4);
  frame.set(bytes, start);
  return frame.buffer;
}

function expectIntact(set: ColumnSet): void {
  expect([...set.time]).toEqual(TIME);
  expect(set.names).toEqual(Object.keys(COLUMNS));
  for (const [name, values] of Object.entries(COLUMNS)) {
    expect(set.column(name)).toBeInstanceOf(Float64Array);
    expect([...set.column(name)!]).toEqual(values);
    // Points for receivers that take {x, y}: a time that is not a date gives x null.
    expect(set[name]).toEqual(values.map((y, i) => ({ x: Number.isNaN(TIME[i]) ? null : TIME[i], y })));
  }
}

let host: FakeTransport;
beforeEach(() => {
  host = new FakeTransport();
  setTransport(host);
});
afterEach(() => {
  closeAllEndpoints();
  vi.restoreAllMocks();
});

describe("column sets from the process", () => {
  it.each([
    ["text frame with base64 (WebKitGTK)", textEvent],
    ["binary frame (browser backend)", binaryEvent],
  ])("arrive intact from a %s", (_, frame) => {
    const got: unknown[] = [];
    listen<{ data: unknown }>("bus", (p) => got.push(p.data));
    host.onFrame(frame());
    expect(got).toHaveLength(1);
    expect(got[0]).toBeInstanceOf(ColumnSet);
    expectIntact(got[0] as ColumnSet);
  });

  it("expose the value columns under their names, as points made once", () => {
    const set = readColumnSet({
      names: NAMES,
      length: 3,
      base64: Buffer.from(columnBytes()).toString("base64"),
    });
    expect(Object.keys(set)).toEqual(expect.arrayContaining(Object.keys(COLUMNS)));
    const first = set.hook_load_array;
    expect(set.hook_load_array).toBe(first);
    expect(set.points("hook_load_array")).toBe(first);
    expect(set.column("nothing")).toBeUndefined();
  });

  it("reach every bus endpoint of the channel, each with its own copy", async () => {
    const a = new BusEndpoint("chart_one_old");
    const b = new BusEndpoint("chart_one_old");
    const got: ColumnSet[] = [];
    a.onmessage = (e) => got.push(e.data as ColumnSet);
    b.onmessage = (e) => got.push(e.data as ColumnSet);
    host.onFrame(binaryEvent());
    await flushBus();
    expect(got).toHaveLength(2);
    got[0].column("hook_load_array")![0] = 7;
    got[0].time[0] = 0;
    expectIntact(got[1]);
  });

  it.each([
    ["columns shorter than the names and length say", () => binaryEvent(columnBytes().slice(8))],
    ["a length prefix beyond the frame", () => new Uint32Array([1000, 0]).buffer],
    ["a frame too short for its prefix", () => new ArrayBuffer(2)],
    [
      "base64 of the wrong size",
      () => textEvent().replace(/"base64":"[^"]*"/, `"base64":"${Buffer.from("abc").toString("base64")}"`),
    ],
    ["text that is not base64", () => textEvent().replace(/"base64":"[^"]*"/, '"base64":"$$$$"')],
  ])("are dropped with a warning when malformed: %s", (_, frame) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const got: unknown[] = [];
    listen("bus", (p) => got.push(p));
    host.onFrame(frame());
    expect(got).toEqual([]);
    expect(warn).toHaveBeenCalledOnce();
  });
});

// Packed as the engine packs them (docs/bridge.md): each column in its own form, padded to 8 bytes.
describe("packed column sets", () => {
  const PACKED_TIME = [1765792800000, 1765792802000, 1765792804000];
  const PACKED = {
    hook_load_array: { packing: ["u24", 2, -99925], u: [223381, 0, 99926], values: [1234.56, -999.25, 0.01] },
    pit_array: { packing: ["const", -999.25], u: [], values: [-999.25, -999.25, -999.25] },
    rpm_array: { packing: ["u16", 1, -1], u: [0, 32768, 1], values: [-0.1, 3276.7, 0] },
    flow_array: { packing: ["u8", 0, 250], u: [0, 5, 255], values: [250, 255, 505] },
    depth_array: { packing: ["u32", 3, -2000000000], u: [0, 4000000000, 2000000000], values: [-2e6, 2e6, 0] },
    gas_array: { packing: ["f64"], u: [], values: [0.1 + 0.2, 1e308, NaN] },
  } as const;

  function packedBytes(): Uint8Array {
    const parts: Uint8Array[] = [new Uint8Array(new Float64Array(PACKED_TIME).buffer)];
    for (const { packing, u, values } of Object.values(PACKED)) {
      const width = { f64: 8, const: 0, u8: 1, u16: 2, u24: 3, u32: 4 }[packing[0]];
      const raw = new Uint8Array(Math.ceil((width * values.length) / 8) * 8);
      const view = new DataView(raw.buffer);
      if (packing[0] === "f64") values.forEach((v, i) => view.setFloat64(i * 8, v, true));
      else
        u.forEach((n, i) =>
          [0, 1, 2, 3].slice(0, width).forEach((b) => view.setUint8(i * width + b, (n / 256 ** b) & 0xff)),
        );
      parts.push(raw);
    }
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
    return out;
  }
  const marker = (extra: object = {}) => ({
    names: ["x", ...Object.keys(PACKED)],
    length: PACKED_TIME.length,
    packing: [["f64"], ...Object.values(PACKED).map((c) => c.packing)],
    ...extra,
  });

  it.each([
    ["base64", () => readColumnSet(marker({ base64: Buffer.from(packedBytes()).toString("base64") }))],
    [
      "a binary frame",
      () => {
        const frame = new Uint8Array(8 + packedBytes().length);
        frame.set(packedBytes(), 8);
        return readColumnSet(marker(), { buffer: frame.buffer, byteOffset: 8 });
      },
    ],
  ])("come back as the exact doubles from %s", (_, read) => {
    const set = read();
    expect([...set.time]).toEqual(PACKED_TIME);
    for (const [name, { values }] of Object.entries(PACKED)) {
      expect(set.column(name)).toBeInstanceOf(Float64Array);
      expect([...set.column(name)!]).toEqual(values);
    }
    expect(set.clone().column("hook_load_array")).toEqual(set.column("hook_load_array"));
  });

  const f64 = ["f64"];
  it.each([
    ["a packing per column missing", { packing: [f64, ["u24", 2, 0], f64] }],
    ["an unknown form", { packing: [f64, ["i8", 0], f64, f64, f64, f64, f64] }],
    ["decimals that are no count", { packing: [f64, ["u24", 1.5, 0], f64, f64, f64, f64, f64] }],
    ["a whole form without its base", { packing: [f64, ["u24", 2], f64, f64, f64, f64, f64] }],
    ["a constant without its value", { packing: [f64, ["const"], f64, f64, f64, f64, f64] }],
    ["bytes that do not add up", { packing: [f64, f64, f64, f64, f64, f64, f64] }],
  ])("are refused with %s", (_, extra) => {
    const base64 = Buffer.from(packedBytes()).toString("base64");
    expect(() => readColumnSet(marker({ ...extra, base64 }))).toThrow();
  });
});

describe("base64", () => {
  it.each([[""], ["f"], ["fo"], ["foo"], ["foob"], ["fooba"], ["foobar"], ["\u0000\u00ff\u0080binary"]])(
    "decodes %j as Node does, with or without the engine's decoder",
    (text) => {
      const bytes = Buffer.from(text, "latin1");
      const encoded = bytes.toString("base64");
      expect([...base64Bytes(encoded)]).toEqual([...bytes]);
      const native = (Uint8Array as unknown as { fromBase64?: unknown }).fromBase64;
      Object.defineProperty(Uint8Array, "fromBase64", { value: undefined, configurable: true });
      try {
        expect([...base64Bytes(encoded)]).toEqual([...bytes]);
      } finally {
        Object.defineProperty(Uint8Array, "fromBase64", { value: native, configurable: true });
      }
    },
  );
});
