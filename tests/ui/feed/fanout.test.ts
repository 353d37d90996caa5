import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { feedHarness } from "./feedHarness";

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function started() {
  const h = feedHarness();
  h.dispatcher.start();
  return h;
}

const RECORD = {
  well_id: "W-42",
  well_name: "North 7",
  client_operator: "Operator A",
  rig_name: "Rig 9",
  field_location: "Field X",
  client_logo_base64: "bG9nbw==",
  current_shift: "Day",
  shift_team: [
    { name: "Ana", position: "Logger" },
    { name: "Ben", position: "ADT" },
    { name: "Cy", position: "Logger" },
    { name: "Dee", position: "Software Engineer" },
    { name: "Eve" },
    { name: "Fay", position: "" },
    { name: "Gus", position: "Sample Catcher" },
    { name: "Hal", position: "logger" },
    null,
  ],
  connected_remote_clients: [{ email: "x@y" }],
  timestamp: "2026-12-15T09:00:00.000Z",
  measured_depth: "1234.5",
  total_gas_sensor_1: 12.5,
  hexane_1: 0,
  heptane_1: "3.1",
  octane_1: "",
  hook_load: 212,
};

describe("fan-out of one envelope", () => {
  it("a well record: every target in order, with the exact shapes", () => {
    const h = started();
    const envelope = { action: "well_data", data: RECORD };
    h.worker().send(JSON.stringify(envelope));
    const team = {
      data: {
        unit_team_shift_period: "Day",
        unit_current_adt: ["Ben"],
        unit_current_logger: ["Ana", "Cy"],
        unit_current_sample_catcher: ["Gus"],
        unit_current_instrumentation: ["Dee"],
      },
    };
    expect(h.log.map(([target]) => target)).toEqual([
      "dashboard_channel",
      "pit_volumes",
      "params_channel",
      "emitter:well_data_plot",
      "well_info_channel",
      "team_channel",
      "connected_remote_clients",
      "chart_one_socket",
      "chart_two_socket",
      "chart_three_socket",
      "chrom_socket",
    ]);
    const byTarget = Object.fromEntries(h.log);
    expect(byTarget).toMatchObject({
      dashboard_channel: { data: envelope, action: "well_data" },
      pit_volumes: { data: RECORD, action: "well_data" },
      params_channel: { data: RECORD, action: "well_data" },
      "emitter:well_data_plot": envelope,
      well_info_channel: { action: "set_all_well_info", data: RECORD },
      team_channel: team,
      connected_remote_clients: {
        action: "connected_remote_users",
        data: [{ email: "x@y" }],
      },
      chart_one_socket: { action: "well_data", data: RECORD },
      chart_two_socket: { action: "well_data", data: RECORD },
      chart_three_socket: { action: "well_data", data: RECORD },
    });
    // Exact shapes: no member more than the table gives.
    expect(Object.keys(byTarget.dashboard_channel as object)).toEqual(["data", "action"]);
    expect(byTarget.team_channel).toEqual(team);
    const gas = (byTarget.chrom_socket as { data: Record<string, unknown> }).data;
    expect(Object.keys(byTarget.chrom_socket as object)).toEqual(["data"]);
    expect(gas).toMatchObject({
      timestamp: RECORD.timestamp,
      measured_depth: "1234.5",
      total_gas: 12.5,
      hexane_1: -999.25,
      heptane_1: "3.1",
      octane_1: -999.25,
    });
    expect(gas).not.toHaveProperty("hook_load");
  });

  it.each<[string, Record<string, unknown>, string[]]>([
    [
      "chrom_data",
      { action: "chrom_data", data: { peaks: [1, 2] } },
      ["dashboard_channel", "pit_volumes", "chrom_channel", "params_channel", "emitter:well_data_plot"],
    ],
    [
      "remote_transmitted_time",
      { action: "remote_transmitted_time", data: 5 },
      ["dashboard_channel", "pit_volumes", "dashboard_channel", "params_channel", "emitter:well_data_plot"],
    ],
    [
      "an unknown action",
      { action: "something_new", data: { a: 1 } },
      ["dashboard_channel", "pit_volumes", "params_channel", "emitter:well_data_plot"],
    ],
    [
      "wits_connected without data",
      { action: "wits_connected" },
      ["dashboard_channel", "pit_volumes", "params_channel", "emitter:well_data_plot"],
    ],
    [
      "well_data without a record object",
      { action: "well_data", data: "oops" },
      ["dashboard_channel", "pit_volumes", "params_channel", "emitter:well_data_plot"],
    ],
  ])("%s goes to these targets only", (_, envelope, targets) => {
    const h = started();
    h.worker().send(JSON.stringify(envelope));
    expect(h.log.map(([target]) => target)).toEqual(targets);
  });

  it("chrom_data and remote_transmitted_time messages have their own shapes", () => {
    const h = started();
    h.worker().send(JSON.stringify({ action: "chrom_data", data: { peaks: [1, 2] } }));
    h.worker().send(JSON.stringify({ action: "remote_transmitted_time", data: 5 }));
    expect(h.log.filter(([t]) => t === "chrom_channel" || t === "dashboard_channel")).toEqual([
      [
        "dashboard_channel",
        {
          data: { action: "chrom_data", data: { peaks: [1, 2] } },
          action: "chrom_data",
        },
      ],
      ["chrom_channel", { action: "chrom_data", data: { peaks: [1, 2] } }],
      [
        "dashboard_channel",
        {
          data: { action: "remote_transmitted_time", data: 5 },
          action: "remote_transmitted_time",
        },
      ],
      ["dashboard_channel", { data: true, action: "remote_transmitted_time" }],
    ]);
  });

  it.each(["not json", "{", "", "123", "null", "[1,2]", '"text"', "[object Object]", "true"])(
    "text %j is dropped without effect",
    (text) => {
      const h = started();
      h.worker().send({ type: "account", is_blocked: true });
      const wellBefore = { ...h.wellStore.getState() };
      h.worker().send(text);
      expect(h.log).toEqual([]);
      expect(h.state().accountBlocked).toBe(true);
      expect(h.wellStore.getState()).toEqual(wellBefore);
    },
  );

  it("a failing bus post is logged, and the next message is still handled", () => {
    let fail = true;
    const posted: string[] = [];
    const h = feedHarness({
      endpoint: (channel) => ({
        postMessage: () => {
          if (fail) throw new DOMException("closed", "InvalidStateError");
          posted.push(channel);
        },
      }),
    });
    h.dispatcher.start();
    h.worker().send(JSON.stringify({ action: "wits_connected" }));
    fail = false;
    h.worker().send(JSON.stringify({ action: "wits_connected" }));
    expect(posted).toEqual(["dashboard_channel", "pit_volumes", "params_channel"]);
  });
});

describe("well-record steps", () => {
  it("take over the well identity and the operator logo", () => {
    const h = started();
    h.worker().send(JSON.stringify({ action: "well_data", data: RECORD }));
    expect(h.wellStore.getState()).toMatchObject({
      well_id: "W-42",
      client_operator: "Operator A",
      rig_name: "Rig 9",
      field_location: "Field X",
      well_name: "North 7",
    });
    expect(h.dispatcher.state.getState().operatorLogo).toBe("bG9nbw==");
    expect(JSON.parse(window.localStorage.getItem("well-info-storage") ?? "{}").state.well_id).toBe("W-42");
  });

  it("save the well store only when an identity field changes, not once per field and record", () => {
    const h = started();
    const wellWrites = () => spy.mock.calls.filter(([key]) => key === "well-info-storage").length;
    const spy = vi.spyOn(Storage.prototype, "setItem");
    h.worker().send(JSON.stringify({ action: "well_data", data: RECORD }));
    const first = wellWrites();
    expect(first).toBeGreaterThan(0);
    // The same identity again, a number that reads as the stored text, then one renamed well.
    h.worker().send(JSON.stringify({ action: "well_data", data: RECORD }));
    h.worker().send(JSON.stringify({ action: "well_data", data: { ...RECORD, well_id: 42 } }));
    h.worker().send(JSON.stringify({ action: "well_data", data: { ...RECORD, well_id: "42" } }));
    expect(wellWrites()).toBe(first + 1);
    h.worker().send(
      JSON.stringify({ action: "well_data", data: { ...RECORD, well_id: 42, well_name: "South 1" } }),
    );
    expect(wellWrites()).toBe(first + 2);
    expect(h.wellStore.getState()).toMatchObject({ well_id: "42", well_name: "South 1" });
  });

  it("keep identity fields and the logo that a record lacks", () => {
    const h = started();
    h.worker().send(JSON.stringify({ action: "well_data", data: RECORD }));
    h.worker().send(
      JSON.stringify({
        action: "well_data",
        data: { well_name: "South 1", rig_name: null },
      }),
    );
    expect(h.wellStore.getState()).toMatchObject({
      well_id: "W-42",
      well_name: "South 1",
      rig_name: "Rig 9",
    });
    expect(h.dispatcher.state.getState().operatorLogo).toBe("bG9nbw==");
  });

  it("post connected remote clients only when the record has them", () => {
    const h = started();
    h.worker().send(JSON.stringify({ action: "well_data", data: { well_id: "W" } }));
    expect(h.log.map(([t]) => t)).not.toContain("connected_remote_clients");
    expect(h.log.find(([t]) => t === "team_channel")?.[1]).toEqual({
      data: {
        unit_team_shift_period: undefined,
        unit_current_adt: [],
        unit_current_logger: [],
        unit_current_sample_catcher: [],
        unit_current_instrumentation: [],
      },
    });
  });
});
