import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BLOCKED_NOTIFICATION } from "../../../ui/src/feed/dispatcher";
import { feedHarness, settle } from "./feedHarness";

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const account = (is_blocked: boolean) => ({ type: "account", is_blocked });

describe("the feed worker's life", () => {
  it.each([
    ["Ably", "Ably"],
    ["MQTT", "MQTT"],
    ["", "MQTT"],
    ["ably", "MQTT"],
  ])(
    "selected network %j starts the %s transport with the account from the app-info store",
    (selected, type) => {
      const h = feedHarness();
      const info = h.appInfo.getState();
      info.setEmailAddress("viewer@rig.example");
      info.setTransID("TX-7");
      info.setTransmitNetwork("gimuvarez");
      info.setUniqueClientIdentifier("client-1");
      info.setSelectedNetwork(selected);
      h.dispatcher.start();
      expect(h.workers).toHaveLength(1);
      expect(h.worker().posted).toEqual([
        {
          action: "connect",
          type,
          data: {
            email_address: "viewer@rig.example",
            tx_id: "TX-7",
            tx_network: "gimuvarez",
            unique_client_identifier: "client-1",
          },
        },
      ]);
    },
  );

  it("a network choice stores the network, replaces the worker and leaves the indicator as it was", () => {
    const h = feedHarness();
    h.dispatcher.start();
    const first = h.worker();
    first.send({ mqtt_connected: true });
    h.dispatcher.selectNetwork("kavirodun", "MQTT");
    expect(first.terminated).toBe(true);
    expect(h.workers).toHaveLength(2);
    expect(h.appInfo.getState()).toMatchObject({
      transmit_network: "kavirodun",
      selected_network: "MQTT",
    });
    expect(h.worker().posted).toEqual([
      expect.objectContaining({
        type: "MQTT",
        data: expect.objectContaining({ tx_network: "kavirodun" }),
      }),
    ]);
    expect(h.state().connected).toBe(true);
    // The replaced worker is no longer heard.
    first.send({ mqtt_disconnected: true });
    first.send(JSON.stringify({ action: "well_data", data: {} }));
    first.fail();
    expect(h.state().connected).toBe(true);
    expect(h.log).toEqual([]);
    expect(h.worker().terminated).toBe(false);
  });

  it("a script error terminates the worker for good and keeps the indicator", () => {
    const h = feedHarness();
    h.dispatcher.start();
    h.worker().send({ mqtt_connected: true });
    h.worker().fail("script error");
    expect(h.worker().terminated).toBe(true);
    expect(h.dispatcher.running).toBe(false);
    expect(h.workers).toHaveLength(1);
    expect(h.state().connected).toBe(true);
  });

  it("stop terminates the worker; a later start makes a new one", () => {
    const h = feedHarness();
    h.dispatcher.start();
    h.dispatcher.stop();
    expect(h.worker().terminated).toBe(true);
    expect(h.dispatcher.running).toBe(false);
    h.dispatcher.start();
    expect(h.workers).toHaveLength(2);
    expect(h.dispatcher.running).toBe(true);
  });
});

describe("status messages", () => {
  it.each<[string, unknown[], { connected: boolean; accountBlocked: boolean }]>([
    ["connected", [{ mqtt_connected: true }], { connected: true, accountBlocked: false }],
    [
      "then disconnected",
      [{ mqtt_connected: true }, { mqtt_disconnected: true }],
      { connected: false, accountBlocked: false },
    ],
    ["blocked", [account(true)], { connected: false, accountBlocked: true }],
    ["blocked, then unblocked", [account(true), account(false)], { connected: false, accountBlocked: false }],
    [
      "blocked, then the allowed list clears it",
      [account(true), { is_blocked: false }],
      { connected: false, accountBlocked: false },
    ],
    ["the allowed list never sets it", [{ is_blocked: true }], { connected: false, accountBlocked: false }],
    [
      "blocked, then a config",
      [account(true), { type: "config", data: {} }],
      { connected: false, accountBlocked: false },
    ],
    [
      "blocked, then an envelope",
      [account(true), '{"action":"wits_connected"}'],
      { connected: false, accountBlocked: false },
    ],
    [
      "blocked, then other objects",
      [account(true), { type: "account" }, { something: 1 }, 42, null],
      { connected: false, accountBlocked: true },
    ],
    [
      "connected flag first",
      [{ mqtt_connected: true, type: "account", is_blocked: true }],
      { connected: true, accountBlocked: false },
    ],
  ])("%s", (_, messages, expected) => {
    const h = feedHarness();
    h.dispatcher.start();
    for (const m of messages) h.worker().send(m);
    expect(h.state()).toEqual(expected);
  });

  it("the logger's connection state drives the same indicator", () => {
    const h = feedHarness();
    h.dispatcher.setConnected(true);
    expect(h.state().connected).toBe(true);
    h.dispatcher.setConnected(false);
    expect(h.state().connected).toBe(false);
  });

  it("shows the blocked dialog for the first two consecutive blocked messages only", () => {
    const h = feedHarness();
    h.dispatcher.start();
    for (let i = 0; i < 3; i++) h.worker().send(account(true));
    const text = (n: number) =>
      `[${n}] - Your account has been blocked or not allowed to view this well activities remotely! Please contact the mudlogging team for support`;
    expect(h.showMessage.mock.calls).toEqual([
      [text(1), { title: "Korvane® Farnook", type: "warning" }],
      [text(2), { title: "Korvane® Farnook", type: "warning" }],
    ]);
    h.worker().send(account(false));
    h.worker().send(account(true));
    expect(h.showMessage).toHaveBeenCalledTimes(3);
    expect(h.showMessage.mock.calls[2][0]).toBe(text(1));
  });

  it("the blocked counter is page-wide: a replaced worker goes on counting", () => {
    const h = feedHarness();
    h.dispatcher.start();
    h.worker().send(account(true));
    h.dispatcher.start();
    h.worker().send(account(true));
    h.worker().send(account(true));
    expect(h.showMessage).toHaveBeenCalledTimes(2);
    expect(h.blockedNotices.count).toBe(3);
  });

  it.each<[string, boolean, boolean, boolean]>([
    ["permitted", true, false, true],
    ["permitted on asking", false, true, true],
    ["refused", false, false, false],
  ])("the blocked notification when %s", async (_, granted, onRequest, shown) => {
    const h = feedHarness();
    h.notification.isPermissionGranted.mockResolvedValue(granted);
    h.notification.requestPermission.mockResolvedValue(onRequest);
    h.dispatcher.start();
    h.worker().send({ type: "account_is_blocked", title: "t", body: "b" });
    await settle();
    expect(h.notification.requestPermission).toHaveBeenCalledTimes(granted ? 0 : 1);
    expect(h.notification.send.mock.calls).toEqual(shown ? [[BLOCKED_NOTIFICATION]] : []);
    expect(BLOCKED_NOTIFICATION).toEqual({
      title: "You have been blocked!!!",
      body: "We have detected multiple logins from your email address. Please make sure you're not sharing your credentials with anyone. Contact the Rig for support.",
    });
  });

  it("a failing notification service is logged, and the next message is handled", async () => {
    const h = feedHarness();
    h.notification.send.mockRejectedValue(new Error("no service"));
    h.dispatcher.start();
    h.worker().send({ type: "account_is_blocked" });
    await settle();
    h.worker().send({ mqtt_connected: true });
    expect(h.state().connected).toBe(true);
  });
});

describe("configuration messages", () => {
  it("resets the gauges, applies gauge ranges, units, then aliases, in that order", () => {
    const calls: unknown[][] = [];
    const record =
      (name: string) =>
      (...args: unknown[]) =>
        calls.push([name, ...args]);
    const h = feedHarness({
      gaugeStore: {
        getState: () => ({
          resetGaugeConfig: record("reset"),
          setGaugeConfig: record("gauges"),
        }),
      },
      units: { applyUnitsUpdate: record("units") },
      aliasStore: { getState: () => ({ setAlias: record("aliases") }) },
    });
    h.dispatcher.start();
    const data = {
      gauge_config: { pump_pressure_gauge_max: 9 },
      units: { hook_load: {} },
      aliases: { a: 1 },
    };
    h.worker().send({ type: "config", data });
    expect(calls).toEqual([
      ["reset"],
      ["gauges", data.gauge_config],
      ["units", data.units],
      ["aliases", data.aliases],
    ]);
    calls.length = 0;
    h.worker().send({
      type: "config",
      data: { gauge_config: {}, aliases: {} },
    });
    expect(calls.map(([name]) => name)).toEqual(["reset", "gauges", "aliases"]);
  });

  it("reaches the window's stores and unit table", () => {
    const h = feedHarness();
    window.localStorage.setItem("pump_pressure_gauge_max", "1");
    h.dispatcher.start();
    h.worker().send({
      type: "config",
      data: {
        gauge_config: { pump_pressure_gauge_max: "7500" },
        units: {
          measured_depth: {
            english_unit: "m",
            metric_unit: "m",
            conversion_factor: 1,
          },
        },
        aliases: { hook_load_alias: "HKLD" },
      },
    });
    expect(window.localStorage.getItem("pump_pressure_gauge_max")).toBeNull();
    expect(h.gaugeStore.getState().pump_pressure_gauge_max).toBe(7500);
    expect(h.units.entry("measured_depth")?.english_unit).toBe("m");
    expect(h.aliasStore.getState().hook_load_alias).toBe("HKLD");
  });

  it.each([[null], ["text"], [undefined]])(
    "a config whose data is %j changes no unit and does not throw",
    (data) => {
      const h = feedHarness();
      h.dispatcher.start();
      h.worker().send(account(true));
      h.worker().send({ type: "config", data });
      expect(h.units.entry("hook_load")?.english_unit).toBe("klb");
      expect(h.state().accountBlocked).toBe(false);
    },
  );
});
