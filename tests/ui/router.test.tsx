import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { setTransport } from "../../ui/src/host";
import { MAX_RELOADS, Router } from "../../ui/src/frame/Router";
import { useNavigation } from "../../ui/src/frame/navigation";
import { routes, type Route } from "../../ui/src/frame/routes";
import { FakeTransport } from "./fakeTransport";

beforeEach(() => {
  setTransport(new FakeTransport());
  sessionStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const failing = (mode: Route["mode"]): Route => ({
  load: () => Promise.reject(new Error("chunk missing")),
  mode,
});

describe("router", () => {
  it.each(["nonsense", "main", "", "constructor", "toString"])("renders nothing for label %j", (label) => {
    const { container } = render(<Router label={label} />);
    expect(container.innerHTML).toBe("");
  });

  it.each(Object.keys(routes).filter((label) => label !== "splashscreen"))(
    "loads the %s screen",
    async (label) => {
      const { container } = render(<Router label={label} />);
      await waitFor(() => expect(screen.queryByTestId("loading")).toBeNull(), { timeout: 10000 });
      expect(container.textContent).not.toBe("");
    },
  );

  it("shows the pulsing logo while a screen loads, and gives the screen its label", async () => {
    let finish: (m: { default: () => string }) => void = () => {};
    const Labelled = () => `label is ${useNavigation().label}`;
    const pending: Route = {
      load: () => new Promise((r) => (finish = r)),
      mode: "plain",
    };
    render(<Router label="goto" routes={{ goto: pending }} />);
    const logo = screen.getByAltText("Korvane®");
    expect(logo).toHaveProperty("title", "Korvane®");
    expect(logo.className).toContain("pulse");
    finish({ default: Labelled });
    expect(await screen.findByText("label is goto")).toBeTruthy();
  });

  it("keeps the loading cover when a plain screen fails to load", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.fn();
    render(<Router label="goto" routes={{ goto: failing("plain") }} reload={reload} />);
    await waitFor(() => expect(error).toHaveBeenCalled());
    expect(screen.getByAltText("Korvane®")).toBeTruthy();
    expect(reload).not.toHaveBeenCalled();
  });

  it("logs and reloads when a reload-on-failure screen fails, but stops after repeated failures", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.fn();
    for (let attempt = 1; attempt <= MAX_RELOADS + 1; attempt++) {
      // Each attempt stands for a fresh page after the reload.
      const route = failing("reload-on-failure");
      render(<Router label="partners" routes={{ partners: route }} reload={reload} />);
      await waitFor(() => expect(error.mock.calls.length).toBeGreaterThanOrEqual(attempt));
      cleanup();
    }
    expect(reload).toHaveBeenCalledTimes(MAX_RELOADS);
    expect(String(error.mock.calls[0][0])).toContain("chunk missing");
  });

  it("counts failures from zero again once the screen loads", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.fn();
    const ok: Route = {
      load: async () => ({ default: () => "fine" }),
      mode: "reload-on-failure",
    };
    sessionStorage.setItem("farnook.reloads.partners", String(MAX_RELOADS));
    render(<Router label="partners" routes={{ partners: ok }} reload={reload} />);
    await screen.findByText("fine");
    cleanup();
    render(<Router label="partners" routes={{ partners: failing("reload-on-failure") }} reload={reload} />);
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
  });
});
