import { afterEach, describe, expect, it, vi } from "vitest";
import { createDashboardEmitter } from "../../../ui/src/dashboard/dashboardEmitter";

afterEach(() => vi.restoreAllMocks());

describe("dashboard emitter", () => {
  it("delivers an event with its argument to its handlers in subscription order, at once", () => {
    const hub = createDashboardEmitter();
    const got: string[] = [];
    hub.on("well_data_plot", (arg) => got.push(`a:${JSON.stringify(arg)}`));
    hub.on("well_data_plot", (arg) => got.push(`b:${JSON.stringify(arg)}`));
    hub.on("well_data", () => got.push("other"));
    hub.emit("well_data_plot", { action: "x" });
    hub.emit("nobody_listens");
    expect(got).toEqual(['a:{"action":"x"}', 'b:{"action":"x"}']);
  });

  it("stops delivering to an unsubscribed handler, also one that unsubscribes while running", () => {
    const hub = createDashboardEmitter();
    const got: string[] = [];
    const off = hub.on("e", () => {
      got.push("once");
      off();
    });
    hub.on("e", () => got.push("always"));
    hub.emit("e");
    hub.emit("e");
    expect(got).toEqual(["once", "always", "always"]);
  });

  it("a failing handler is logged and the others still run", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const hub = createDashboardEmitter();
    const got: number[] = [];
    hub.on("e", () => {
      throw new Error("panel failed");
    });
    hub.on("e", (n) => got.push(n as number));
    hub.emit("e", 7);
    expect(got).toEqual([7]);
    expect(error).toHaveBeenCalled();
  });
});
