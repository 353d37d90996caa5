import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { closeAllEndpoints, secondEndpoint, setTransport } from "../../../ui/src/host";
import { fromWire } from "../../../ui/src/host/busValues";
import { WELL_DEFAULTS, useWellStore } from "../../../ui/src/frame/wellStore";
import { commentEntries, depthPhrase } from "../../../ui/src/history/comments";
import GoTo from "../../../ui/src/history/GoTo";
import Highlights from "../../../ui/src/history/Highlights";
import { FakeTransport } from "../fakeTransport";
import { flushBus } from "../flushBus";
import { answer, frames, only } from "./screenHost";

let host: FakeTransport;

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  closeAllEndpoints();
  vi.restoreAllMocks();
});

const titles = () => frames(host, "window.op", { action: "setTitle" }).map((f) => f.value);
const busPosts = (channel: string) =>
  frames(host, "bus.post", { channel }).map((f) => fromWire(f.data) as { action: string; data: unknown });

describe("comment entries", () => {
  it.each([
    ["no depth", {}, ""],
    ["a depth of 0", { measured_depth: 0 }, ""],
    ["a depth of '0'", { measured_depth: "0" }, ""],
    ["a depth that is not a number", { measured_depth: "N/A" }, ""],
    ["a measured depth", { measured_depth: 10250.5 }, "at a measured depth of 10250.5 ft"],
    ["a depth as text", { measured_depth: "8000" }, "at a measured depth of 8000 ft"],
    ["the live feed's comment_depth", { comment_depth: 9120 }, "at a measured depth of 9120 ft"],
    ["measured_depth before comment_depth", { measured_depth: 0, comment_depth: 9120 }, ""],
  ])("%s", (_name, record, phrase) => {
    expect(depthPhrase(commentEntries([record])[0].depth)).toBe(phrase);
  });

  it("lists the later time first, comments without a time last in stored order", () => {
    const entries = commentEntries([
      { _id: "early", time: "2026-12-15T09:00:00.000Z" },
      { _id: "none-1" },
      { _id: "late", time: "2026-12-15T14:00:00.000Z" },
      { _id: "bad", time: "not a date" },
      { _id: "ms", time: Date.UTC(2026, 11, 15, 11) },
    ]);
    expect(entries.map((e) => e.key.split("#")[0])).toEqual(["late", "ms", "early", "none-1", "bad"]);
  });
});

describe("comments view", () => {
  beforeEach(() => {
    localStorage.clear();
    useWellStore.setState({ ...WELL_DEFAULTS, well_id: "W-7" });
    host = new FakeTransport("browser", "highlights");
    setTransport(host);
  });

  async function open(answerWith: (workerId: number) => void) {
    render(<Highlights />);
    const start = only(host, "worker.start", { kind: "comments" });
    await answer(host, start, 4);
    expect(only(host, "worker.post").data).toEqual({ wellid: "W-7" });
    await act(async () => answerWith(4));
  }

  it("lists the well's comments newest first, as text, and titles the window with their count", async () => {
    await open((worker) =>
      host.event("worker.message", {
        worker,
        data: [
          { _id: "a", comment: "Trip out", bgcolor: "#ff0000", time: "2026-12-15T09:00:00.000Z" },
          {
            _id: "b",
            comment: '<img src=x onerror="alert(1)">Gas peak',
            bgcolor: "#00ff00",
            time: "2026-12-15T14:00:00.000Z",
            measured_depth: 10250,
          },
        ],
      }),
    );
    expect(titles()).toEqual([
      "Please wait...fetching comments / highlights",
      "Scroll to Comment(s): 2 Comments / Highlights!",
    ]);
    const rows = screen.getAllByTitle("Scroll to this comment");
    expect(rows.map((r) => r.textContent)).toEqual([
      expect.stringContaining('<img src=x onerror="alert(1)">Gas peak'),
      expect.stringContaining("Trip out"),
    ]);
    expect(document.querySelector("img")).toBeNull();
    expect(within(rows[0]).getByText(/Gas peak/)).toHaveProperty("style.color", "rgb(0, 255, 0)");
    expect(rows[0].textContent).toContain(
      `Added ${new Date("2026-12-15T14:00:00.000Z").toLocaleString()} at a measured depth of 10250 ft`,
    );
    expect(rows[1].textContent).not.toContain("measured depth");
    expect(screen.getByText(/Click on/).textContent).toBe("Click on ▼ ...");
    expect(only(host, "worker.terminate").worker).toBe(4);
  });

  it("posts the comment's time as a date on goto_comment from the entry's menu", async () => {
    const heard: unknown[] = [];
    secondEndpoint("goto_comment").onmessage = (e) => heard.push(e.data);
    await open((worker) =>
      host.event("worker.message", {
        worker,
        data: [{ _id: "a", comment: "Connection", time: "2026-12-15T10:00:00.000Z" }],
      }),
    );
    fireEvent.click(screen.getByRole("button", { name: "Comment menu" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Scroll to Comment" }));
    await flushBus();
    const expected = { action: "go_to_comment", data: new Date("2026-12-15T10:00:00.000Z") };
    expect(heard).toStrictEqual([expected]); // a screen of this window
    expect(busPosts("goto_comment")).toStrictEqual([expected]); // and the dashboard, through the process
    expect(screen.queryByRole("menuitem")).toBeNull();
  });

  it("shows 'No comments available.' and keeps the waiting title when the well has none", async () => {
    await open((worker) => host.event("worker.message", { worker, data: [] }));
    expect(screen.getByText("No comments available.")).toBeTruthy();
    expect(titles()).toEqual(["Please wait...fetching comments / highlights"]);
  });

  it("logs a failed read and shows neither list nor message", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await open((worker) => host.event("worker.error", { worker, message: "database is locked" }));
    expect(logged).toHaveBeenCalledWith(
      "Error sorting items:",
      expect.objectContaining({ message: "database is locked" }),
    );
    expect(screen.queryByText("No comments available.")).toBeNull();
    expect(screen.queryAllByTitle("Scroll to this comment")).toEqual([]);
    expect(titles()).toEqual(["Please wait...fetching comments / highlights"]);
  });
});

describe("go-to screen", () => {
  beforeEach(() => {
    host = new FakeTransport("browser", "goto");
    setTransport(host);
  });

  it("starts at the current time and offers every 30 minutes under the caption 'time'", () => {
    // jsdom has no layout; the time list only watches its height with it (Chromium runs it in tests/e2e).
    vi.stubGlobal(
      "ResizeObserver",
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 15, 9, 7));
    render(<GoTo />);
    vi.useRealTimers();
    const field = screen.getByLabelText<HTMLInputElement>("Date and time");
    expect(field.value).toBe("December 15, 2026 9:07 AM");
    fireEvent.click(field);
    expect(screen.getByText("time")).toBeTruthy();
    const times = screen.getAllByRole("option").map((o) => o.textContent);
    expect(times).toHaveLength(48);
    expect(times.slice(0, 3)).toEqual(["00:00", "00:30", "01:00"]);
    expect(times.at(-1)).toBe("23:30");
  });

  it("posts the chosen date and time on goto_channel and stays open for another jump", async () => {
    const heard: unknown[] = [];
    secondEndpoint("goto_channel").onmessage = (e) => heard.push(e.data);
    render(<GoTo />);
    const field = screen.getByLabelText<HTMLInputElement>("Date and time");
    fireEvent.change(field, { target: { value: "December 14, 2026 2:00 PM" } });
    expect(field.value).toBe("December 14, 2026 2:00 PM");
    const go = screen.getByRole("button", { name: "Scroll to Date/Time..." });
    fireEvent.click(go);
    fireEvent.change(field, { target: { value: "December 15, 2026 11:30 PM" } });
    fireEvent.click(go);
    await flushBus();
    const expected = [
      { action: "go_to_date_time", data: new Date(2026, 11, 14, 14, 0) },
      { action: "go_to_date_time", data: new Date(2026, 11, 15, 23, 30) },
    ];
    expect(heard).toStrictEqual(expected);
    expect(busPosts("goto_channel")).toStrictEqual(expected);
    expect(frames(host, "window.op", { action: "close" })).toEqual([]);
  });
});
