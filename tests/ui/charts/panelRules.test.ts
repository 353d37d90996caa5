import { describe, expect, it } from "vitest";
import {
  acceptedSelection,
  commentLines,
  diffText,
  liveRedraw,
  movedWindow,
  sortSelectorOptions,
  tickLabel,
  timeOf,
  visibleKeys,
  type WindowMove,
} from "../../../ui/src/charts/panelRules";

const at = (text: string) => new Date(text).getTime(); // local time, as the axis shows it
const MIN = 60_000;

describe("time window moves", () => {
  const now = at("2026-03-02T10:00:00");
  const current = { min: at("2026-03-02T08:00:00"), max: at("2026-03-02T21:00:00") };
  it.each<[string, WindowMove, string, string]>([
    ["start", { kind: "start" }, "2026-03-02T10:00:00", "2026-03-02T23:00:00"],
    ["Now (Live)", { kind: "live" }, "2026-03-02T09:40:00", "2026-03-02T23:00:00"],
    ["live scroll", { kind: "liveScroll" }, "2026-03-02T09:40:00", "2026-03-02T22:20:00"],
    ["one hour up", { kind: "shift", ms: -60 * MIN }, "2026-03-02T07:00:00", "2026-03-02T20:00:00"],
    ["ten minutes down", { kind: "shift", ms: 10 * MIN }, "2026-03-02T08:10:00", "2026-03-02T21:10:00"],
    [
      "go to 14:00",
      { kind: "goToDateTime", time: at("2026-03-02T14:00:00") },
      "2026-03-02T14:00:00",
      "2026-03-03T03:00:00",
    ],
    [
      "go to a comment at 10:00",
      { kind: "goToComment", time: at("2026-03-02T10:00:00") },
      "2026-03-02T09:55:00",
      "2026-03-02T23:05:00",
    ],
    [
      "go to a comment at 14:00",
      { kind: "goToComment", time: at("2026-03-02T14:00:00") },
      "2026-03-02T13:55:00",
      "2026-03-03T03:05:00",
    ],
  ])("%s", (_name, move, min, max) => {
    expect(movedWindow(current, move, now)).toEqual({ min: at(min), max: at(max) });
  });

  it("takes dates as Date, ms or text, and nothing else", () => {
    expect(timeOf(new Date(5))).toBe(5);
    expect(timeOf(5)).toBe(5);
    expect(timeOf("2026-03-02T10:00:00.000Z")).toBe(Date.UTC(2026, 2, 2, 10));
    for (const bad of [null, undefined, "", "soon", NaN, Infinity, {}, new Date(NaN)])
      expect(timeOf(bad)).toBeNull();
  });
});

describe("selectors", () => {
  it("order options by the upper-cased label in character-code order, then the label, then the key", () => {
    const sorted = sortSelectorOptions([
      { value: "b", label: "rop (ft/hr)" },
      { value: "a", label: "ROP (ft/hr)" },
      { value: "c", label: "Block (ft)" },
      { value: "e", label: "_gas" },
      { value: "d", label: "ROP (ft/hr)" },
    ]);
    expect(sorted.map((o) => o.value)).toEqual(["c", "a", "d", "b", "e"]);
  });

  it("refuse a parameter another slot shows: the slot goes back to what it showed at focus", () => {
    const selections = ["hook-load", "block-position", "pump-pressure", "", "", ""];
    expect(acceptedSelection(selections, 2, "hook-load", "pump-pressure")).toEqual({
      selection: "pump-pressure",
      refused: true,
    });
    expect(acceptedSelection(selections, 2, "hole-depth", "pump-pressure")).toEqual({
      selection: "hole-depth",
      refused: false,
    });
    // Picking again what the slot itself shows is no duplicate.
    expect(acceptedSelection(selections, 0, "hook-load", "hook-load").refused).toBe(false);
    expect(visibleKeys(["a", "", "b", "a"])).toEqual(["a", "b"]);
  });
});

describe("live redraw counter", () => {
  it("redraws the whole chart on every sixth record and only the series on the others", () => {
    let counter = 0;
    const kinds: string[] = [];
    for (let i = 0; i < 13; i++) {
      const step = liveRedraw(counter);
      kinds.push(step.redraw);
      counter = step.counter;
    }
    expect(kinds.join(",")).toBe(
      "series,series,series,series,series,chart,series,series,series,series,series,chart,series",
    );
    expect(liveRedraw(9)).toEqual({ redraw: "chart", counter: 0 });
  });
});

describe("comment labels", () => {
  it.each([
    ["one comma: two lines", "Pumps off, flow check", ["Pumps off", " flow check"]],
    ["period and no comma: split at the period", "Trip out. Check gas", ["Trip out", " Check gas"]],
    ["neither: one line", "Connection gas", ["Connection gas"]],
    ["comma wins over period", "Gas 2.5%, rising!", ["Gas 2.5%", " rising"]],
    ["empty pieces dropped", "a,,b;", ["a", "b"]],
    ["markup stays text", "<b>kick</b>", ["<b>kick</b>"]],
  ])("%s", (_name, text, lines) => {
    expect(commentLines(text)).toEqual(lines);
  });
});

describe("diff dialog", () => {
  it("lists each series: eight blanks, the name in single quotes, and second minus first in double quotes", () => {
    const text = diffText(
      [
        { name: "Hook Load", value: 100.5 },
        { name: "Pump Pressure", value: 2000 },
      ],
      [
        { name: "Hook Load", value: 120.5 },
        { name: "Pump Pressure", value: 1950 },
      ],
    );
    expect(text).toBe(`        'Hook Load' : "20"\n        'Pump Pressure' : "-50"`);
  });
});

describe("time labels", () => {
  it.each([
    ["2026-03-02T00:00:00", ["02. Mar"].map((s) => s.replace(/^0/, " "))],
    ["2026-03-02T14:00:00", ["14:00"]],
    ["2026-03-02T14:10:00", [" 2-03-26", " 2:10 PM"]],
    ["2026-03-12T09:50:00", ["12-03-26", " 9:50 AM"]],
  ])("%s", (time, lines) => {
    expect(tickLabel(at(time))).toEqual(lines);
  });
});
