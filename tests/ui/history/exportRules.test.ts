import { describe, expect, it } from "vitest";
import {
  chartSelections,
  choicesProblem,
  localInputText,
  nextState,
  parameterSummary,
  statusText,
  suggestedFileName,
  timeOfLocalInput,
  type ExportChoices,
  wholeSeconds,
  type ExportState,
} from "../../../ui/src/history/exportRules";
import { CHART_CONFIG_DEFAULTS } from "../../../ui/src/charts/chartConfigStore";

describe("chartSelections", () => {
  it("takes the panels' slots in order, each parameter once, leaving out empty and unknown keys", () => {
    const config = {
      ...CHART_CONFIG_DEFAULTS,
      chartOneSelectOneSelected: "hook-load",
      chartOneSelectTwoSelected: "",
      chartOneSelectThreeSelected: "no-such-parameter",
      chartTwoSelectOneSelected: "hook-load",
      chartThreeSelectSixSelected: "pump-pressure",
    };
    const keys = chartSelections(config);
    expect(keys[0]).toBe("hook-load");
    expect(keys.filter((k) => k === "hook-load")).toHaveLength(1);
    expect(keys).toContain("pump-pressure");
    expect(keys).not.toContain("no-such-parameter");
    expect(keys).not.toContain("");
  });

  it("gives the default selections of a fresh store", () => {
    expect(chartSelections(CHART_CONFIG_DEFAULTS).length).toBeGreaterThanOrEqual(6);
  });
});

describe("times in the window", () => {
  it("round-trips local date-time texts", () => {
    const t = new Date(2026, 11, 15, 6, 30).getTime();
    expect(localInputText(t + 15000)).toBe("2026-12-15T06:30:15");
    expect(timeOfLocalInput("2026-12-15T06:30:15")).toBe(t + 15000);
    expect(timeOfLocalInput("2026-12-15T06:30")).toBe(t);
  });

  it("widens a range to whole seconds, so the inputs never cut off the last records", () => {
    expect(wholeSeconds(1500, 2001)).toEqual({ from: 1000, to: 3000 });
    expect(wholeSeconds(1000, 2000)).toEqual({ from: 1000, to: 2000 });
  });

  it.each(["", "yesterday", "2026-12-15", "2026-12-15T06:30Z"])("%j is no time", (text) => {
    expect(timeOfLocalInput(text)).toBeNaN();
  });
});

describe("parameterSummary", () => {
  it("names the first ones and counts the rest", () => {
    expect(parameterSummary(["hook-load", "pump-pressure"])).toBe("Hook Load, Pump Pressure");
    expect(parameterSummary(["hook-load", "pump-pressure", "hole-depth"], 2)).toBe(
      "Hook Load, Pump Pressure and 1 more",
    );
  });
});

describe("suggestedFileName", () => {
  it.each([
    ["Kora North #7", "las", "Kora_North_7_20261215-0600Z.las"],
    ["../../etc/passwd", "csv", "etc_passwd_20261215-0600Z.csv"],
    ["", "las", "well_20261215-0600Z.las"],
  ] as const)("%j as %s gives %s", (well, format, name) => {
    expect(suggestedFileName(well, Date.UTC(2026, 11, 15, 6, 0), format)).toBe(name);
  });
});

describe("choicesProblem", () => {
  const ok: ExportChoices = {
    wellId: "W-7",
    from: 1000,
    to: 2000,
    format: "las",
    units: "English",
    index: "time",
    parameters: ["hook-load"],
  };
  it.each([
    ["no well", { wellId: "" }, "No well yet: connect to a well first."],
    ["a missing time", { to: Number.NaN }, "Enter both times."],
    ["a range backwards", { from: 3000 }, "The time range ends before it starts."],
    ["no parameters", { parameters: [] }, "No parameters are selected in the charts."],
    ["nothing wrong", {}, null],
    ["all parameters", { parameters: "all" as const }, null],
  ])("%s", (_, change, problem) => {
    expect(choicesProblem({ ...ok, ...change })).toBe(problem);
  });
});

describe("the worker's messages", () => {
  const running: ExportState = { phase: "running", written: 0, total: 0 };
  it.each([
    [{ action: "progress", written: 1024, total: 46800 }, "Exporting: 1,024 of 46,800 records"],
    [{ action: "done", written: 46800 }, "Exported 46,800 rows to /tmp/w.las"],
    [{ action: "done", written: 1 }, "Exported 1 row to /tmp/w.las"],
    [
      { action: "failed", reason: "cannot write /tmp/w.las: No space left on device" },
      "Export failed: cannot write /tmp/w.las: No space left on device",
    ],
    [{ action: "cancelled" }, "Export cancelled; no file was written."],
    [{ action: "something else" }, "Exporting..."],
    ["not an object", "Exporting..."],
  ])("%j reads %j", (message, text) => {
    expect(statusText(nextState(running, message, "/tmp/w.las"))).toBe(text);
  });
});
