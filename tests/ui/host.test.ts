import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  HostError,
  confirm,
  createWindow,
  currentWindow,
  getWindow,
  installConsoleForwarding,
  invoke,
  isPermissionGranted,
  listen,
  message,
  sendNotification,
  setTransport,
} from "../../ui/src/host";
import { BrowserTransport, NO_HOST_ERROR, detectTransport } from "../../ui/src/host/transport";
import { FakeTransport } from "./fakeTransport";

let host: FakeTransport;

beforeEach(() => {
  host = new FakeTransport();
  setTransport(host);
});

afterEach(() => {
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("requests", () => {
  it("frames a command with version, a fresh id and the op; members cannot replace them", async () => {
    const first = invoke("greet", { name: "rig" });
    const second = invoke("greet", { id: 99, op: "shell.open", v: 7 });
    expect(host.sent[0]).toEqual({
      v: 2,
      id: host.sent[0].id,
      op: "command",
      name: "greet",
      args: { name: "rig" },
    });
    expect(host.sent[1]).toMatchObject({
      v: 2,
      op: "command",
      args: { id: 99, op: "shell.open", v: 7 },
    });
    expect(Number.isInteger(host.sent[0].id)).toBe(true);
    expect(host.sent[1].id).not.toBe(host.sent[0].id);
    host.reply(host.sent[0].id, 1);
    host.reply(host.sent[1].id, 2);
    await expect(Promise.all([first, second])).resolves.toEqual([1, 2]);
  });

  it("matches replies by id whatever their order, and ignores replies nobody waits for", async () => {
    const a = invoke("a");
    const b = invoke("b");
    const [idA, idB] = host.sent.map((f) => f.id);
    host.reply(12345, "stray");
    host.reply(idB, "for b");
    host.reply(idA, null);
    host.reply(idA, "late duplicate");
    await expect(a).resolves.toBeNull();
    await expect(b).resolves.toBe("for b");
  });

  it("rejects with the process's error text", async () => {
    const call = invoke("execute_external_app", { path: "x" });
    host.fail(host.last().id, "no such program: x");
    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HostError);
    expect((error as HostError).message).toBe("no such program: x");
    expect(String(error)).toBe("no such program: x");
  });

  it.each([
    ["not JSON", "{oops"],
    ["another version", JSON.stringify({ v: 1, id: 1, ok: "x" })],
    ["no ok nor error", JSON.stringify({ v: 2, id: 1 })],
    ["an array", "[1]"],
  ])("ignores a frame that is %s", async (_, text) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const call = invoke("a");
    host.onFrame(text.replace('"id":1', `"id":${String(host.last().id)}`));
    host.reply(host.last().id, "real");
    await expect(call).resolves.toBe("real");
  });

  it("rejects requests in flight when the connection drops", async () => {
    const call = invoke("a");
    host.onLost();
    await expect(call).rejects.toThrow(/connection .* lost/);
  });

  it("rejects with a clear error when no process is behind the page", async () => {
    setTransport(detectTransport());
    await expect(invoke("greet")).rejects.toThrow(NO_HOST_ERROR);
  });
});

describe("transport detection", () => {
  afterEach(() => {
    delete window.__FARNOOK__;
    delete window.__farnookReceive;
    window.history.replaceState(null, "", "/");
  });

  it("uses the GTK message handler and receives through __farnookReceive", async () => {
    const posted: string[] = [];
    window.__FARNOOK__ = { label: "splashscreen", backend: "gtk" };
    window.webkit = {
      messageHandlers: {
        farnook: { postMessage: (t: string) => posted.push(t) },
      },
    };
    const transport = detectTransport();
    setTransport(transport);
    expect([transport.kind, transport.label]).toEqual(["gtk", "splashscreen"]);
    const call = invoke("close_splashscreen");
    const id = (JSON.parse(posted[0]) as { id: number }).id;
    window.__farnookReceive?.(JSON.stringify({ v: 2, id, ok: "done" }));
    await expect(call).resolves.toBe("done");
    delete window.webkit;
  });

  it("takes label and token from the query string for the browser backend", () => {
    const urls: string[] = [];
    vi.stubGlobal(
      "WebSocket",
      Object.assign(
        function (url: string) {
          urls.push(url);
          return {};
        },
        { OPEN: 1 },
      ),
    );
    window.history.replaceState(null, "", "/index.html?label=goto&token=a%26b");
    const transport = detectTransport();
    expect([transport.kind, transport.label]).toEqual(["browser", "goto"]);
    expect(urls).toEqual([`ws://${window.location.host}/bridge?label=goto&token=a%26b`]);
    vi.unstubAllGlobals();
  });

  it("falls back to label main without a host", () => {
    expect([detectTransport().kind, detectTransport().label]).toEqual(["none", "main"]);
  });
});

class FakeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  sent: string[] = [];
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  send(text: string) {
    this.sent.push(text);
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  drop() {
    this.readyState = 3;
    this.onclose?.();
  }
}

describe("browser transport", () => {
  beforeEach(() => {
    FakeSocket.made = [];
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  const make = () =>
    new BrowserTransport("goto", "ws://h/bridge", (u) => new FakeSocket(u) as unknown as WebSocket);

  it("queues frames until the socket opens, then sends them in order", () => {
    const transport = make();
    transport.send("one");
    transport.send("two");
    expect(FakeSocket.made[0].sent).toEqual([]);
    FakeSocket.made[0].open();
    transport.send("three");
    expect(FakeSocket.made[0].sent).toEqual(["one", "two", "three"]);
  });

  it("reconnects after a drop with growing delays, reporting the loss and keeping later frames", () => {
    const transport = make();
    const lost = vi.fn();
    transport.onLost = lost;
    FakeSocket.made[0].open();
    FakeSocket.made[0].drop();
    expect(lost).toHaveBeenCalledTimes(1);
    transport.send("while down");
    vi.advanceTimersByTime(250);
    expect(FakeSocket.made).toHaveLength(2);
    FakeSocket.made[1].drop();
    vi.advanceTimersByTime(250);
    expect(FakeSocket.made).toHaveLength(2);
    vi.advanceTimersByTime(250);
    expect(FakeSocket.made).toHaveLength(3);
    FakeSocket.made[2].open();
    expect(FakeSocket.made[2].sent).toEqual(["while down"]);
  });

  it("does not report a loss when a socket closes before it ever opened", () => {
    const transport = make();
    const lost = vi.fn();
    transport.onLost = lost;
    transport.send("queued");
    FakeSocket.made[0].drop();
    vi.advanceTimersByTime(250);
    FakeSocket.made[1].open();
    expect(lost).not.toHaveBeenCalled();
    expect(FakeSocket.made[1].sent).toEqual(["queued"]);
  });

  it("hands text frames to the page", () => {
    const transport = make();
    const frames: (string | ArrayBuffer)[] = [];
    transport.onFrame = (t) => frames.push(t);
    FakeSocket.made[0].open();
    FakeSocket.made[0].onmessage?.({ data: "hello" });
    expect(frames).toEqual(["hello"]);
  });
});

describe("windows", () => {
  it.each([
    ["show", (w: ReturnType<typeof getWindow>) => w.show(), undefined],
    ["hide", (w: ReturnType<typeof getWindow>) => w.hide(), undefined],
    ["close", (w: ReturnType<typeof getWindow>) => w.close(), undefined],
    ["minimize", (w: ReturnType<typeof getWindow>) => w.minimize(), undefined],
    ["maximize", (w: ReturnType<typeof getWindow>) => w.maximize(), undefined],
    ["unmaximize", (w: ReturnType<typeof getWindow>) => w.unmaximize(), undefined],
    ["startDragging", (w: ReturnType<typeof getWindow>) => w.startDragging(), undefined],
    ["setResizable", (w: ReturnType<typeof getWindow>) => w.setResizable(false), false],
    ["setFullscreen", (w: ReturnType<typeof getWindow>) => w.setFullscreen(true), true],
    [
      "setSize",
      (w: ReturnType<typeof getWindow>) => w.setSize({ width: 600, height: 350 }),
      { width: 600, height: 350 },
    ],
    ["setZoom", (w: ReturnType<typeof getWindow>) => w.setZoom(1.25), 1.25],
    ["setTitle", (w: ReturnType<typeof getWindow>) => w.setTitle("Go to"), "Go to"],
  ])("%s sends a window.op for the named window", async (action, run, value) => {
    const done = run(getWindow("partners"));
    expect(host.last()).toEqual({
      v: 2,
      id: host.last().id,
      op: "window.op",
      label: "partners",
      action,
      value,
    });
    host.reply(host.last().id, null);
    await expect(done).resolves.toBeUndefined();
  });

  it("acts on the calling window without naming it", async () => {
    const done = currentWindow().hide();
    expect(host.last()).not.toHaveProperty("label");
    expect(currentWindow().label).toBe("dashboard");
    host.fail(host.last().id, "no such window");
    await expect(done).rejects.toThrow("no such window");
  });

  it("reports creation once to handlers and the promise, also to handlers attached late", async () => {
    const opening = createWindow("playbackavailable", {
      width: 600,
      resizable: false,
    });
    expect(host.last()).toMatchObject({
      op: "window.create",
      label: "playbackavailable",
      options: { width: 600, resizable: false },
    });
    const created = vi.fn();
    const failed = vi.fn();
    opening.onCreated(created);
    opening.onFailed(failed);
    host.reply(host.last().id, null);
    host.reply(host.last().id, null);
    await expect(opening.created).resolves.toBe(opening.window);
    const late = vi.fn();
    opening.onCreated(late);
    await opening.created;
    await Promise.resolve();
    expect(created).toHaveBeenCalledTimes(1);
    expect(late).toHaveBeenCalledTimes(1);
    expect(failed).not.toHaveBeenCalled();
  });

  it("hands the error text to failed handlers and rejects the promise", async () => {
    const opening = createWindow("goto");
    const failed = vi.fn();
    const created = vi.fn();
    opening.onFailed(failed);
    opening.onCreated(created);
    host.fail(host.last().id, "a window labelled goto is already open");
    await expect(opening.created).rejects.toThrow("a window labelled goto is already open");
    expect(failed).toHaveBeenCalledWith("a window labelled goto is already open");
    expect(created).not.toHaveBeenCalled();
  });
});

describe("events", () => {
  it("delivers an event to each of its listeners until they unlisten", () => {
    const first = vi.fn();
    const second = vi.fn();
    const other = vi.fn();
    const stopFirst = listen("single-instance", first);
    listen("single-instance", second);
    listen("window.state", other);
    host.event("single-instance", { args: ["--profile", "x"], cwd: "/" });
    stopFirst();
    host.event("single-instance", { args: [], cwd: "/tmp" });
    expect(first.mock.calls).toEqual([[{ args: ["--profile", "x"], cwd: "/" }]]);
    expect(second).toHaveBeenCalledTimes(2);
    expect(other).not.toHaveBeenCalled();
  });

  it("keeps delivering when one listener throws", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    listen("single-instance", () => {
      throw new Error("boom");
    });
    listen("single-instance", after);
    host.event("single-instance", null);
    expect(after).toHaveBeenCalledWith(null);
  });
});

describe("dialogs drawn in the page", () => {
  const dialog = () => document.querySelector<HTMLElement>("[role=dialog], [role=alertdialog]");
  const button = (label: string) =>
    [...document.querySelectorAll("button")].find((b) => b.textContent === label) as HTMLButtonElement;

  it.each([
    ["Ok", true],
    ["Cancel", false],
  ])("confirm shows title, message and default buttons; %s answers %s", async (label, answer) => {
    const asked = confirm("Leave playback?", {
      title: "Korvane® Cloud Playback",
    });
    expect(dialog()?.textContent).toContain("Korvane® Cloud Playback");
    expect(dialog()?.textContent).toContain("Leave playback?");
    expect([...dialog()!.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["Ok", "Cancel"]);
    button(label).click();
    await expect(asked).resolves.toBe(answer);
    expect(dialog()).toBeNull();
    expect(host.sent).toEqual([]);
  });

  it("uses the given labels and shows markup as text", async () => {
    const asked = confirm("<b>x</b>", {
      okLabel: "Yes, quit",
      cancelLabel: "Stay",
      type: "warning",
    });
    expect(dialog()?.querySelector("b")).toBeNull();
    expect(dialog()?.textContent).toContain("<b>x</b>");
    button("Yes, quit").click();
    await expect(asked).resolves.toBe(true);
  });

  it("message resolves when its button is clicked", async () => {
    const shown = message("Feed lost", {
      title: "Connection",
      okLabel: "Understood",
    });
    let settled = false;
    void shown.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    button("Understood").click();
    await expect(shown).resolves.toBeUndefined();
  });
});

describe("dialogs and notifications through the process", () => {
  const dialog = () => document.querySelector("[role=dialog], [role=alertdialog]");

  it("asks the GTK backend for native dialogs", async () => {
    setTransport((host = new FakeTransport("gtk")));
    const asked = confirm("Quit?", { title: "Farnook" });
    expect(host.last()).toMatchObject({
      op: "dialog.confirm",
      message: "Quit?",
      title: "Farnook",
      okLabel: "Ok",
      cancelLabel: "Cancel",
    });
    host.reply(host.last().id, false);
    await expect(asked).resolves.toBe(false);
    const shown = message("Saved", { okLabel: "Fine" });
    expect(host.last()).toMatchObject({
      op: "dialog.message",
      message: "Saved",
      okLabel: "Fine",
    });
    host.reply(host.last().id, null);
    await expect(shown).resolves.toBeUndefined();
    expect(dialog()).toBeNull();
  });

  it.each([
    ["granted", true],
    ["denied", false],
  ])("permission %s reads as %s", async (answer, granted) => {
    const asked = isPermissionGranted();
    expect(host.last().op).toBe("notification.permission");
    host.reply(host.last().id, answer);
    await expect(asked).resolves.toBe(granted);
  });

  it("sends a notification", async () => {
    const sent = sendNotification({ title: "Alarm", body: "Pit volume high" });
    expect(host.last()).toMatchObject({
      op: "notification.show",
      title: "Alarm",
      body: "Pit volume high",
      icon: "",
    });
    host.reply(host.last().id, null);
    await expect(sent).resolves.toBeUndefined();
  });
});

describe("console forwarding", () => {
  const fakeConsole = () => {
    const seen: [string, unknown[]][] = [];
    const c = {} as Console;
    for (const m of ["log", "info", "warn", "error"] as const)
      c[m] = (...args: unknown[]) => seen.push([m, args]);
    return { c, seen };
  };

  it.each([
    ["log", "log"],
    ["info", "info"],
    ["warn", "warning"],
    ["error", "error"],
  ] as const)("console.%s still prints and goes out as level %s", (method, level) => {
    const { c, seen } = fakeConsole();
    installConsoleForwarding(c);
    c[method]("depth", 1520.5, { unit: "m" });
    expect(seen).toEqual([[method, ["depth", 1520.5, { unit: "m" }]]]);
    expect(host.sent).toEqual([{ v: 2, op: "log", level, message: 'depth 1520.5 {"unit":"m"}' }]);
  });

  it("does not loop when sending a line prints again, nor fail without a process", () => {
    const { c, seen } = fakeConsole();
    installConsoleForwarding(c);
    installConsoleForwarding(c);
    host.send = (text) => {
      host.sent.push(JSON.parse(text) as Record<string, unknown>);
      c.warn("socket busy");
    };
    c.error(new Error("bad frame"));
    expect(host.sent).toHaveLength(1);
    expect(String(host.sent[0].message)).toContain("bad frame");
    expect(seen.map(([m]) => m)).toEqual(["error", "warn"]);
    setTransport(detectTransport());
    expect(() => c.log("no host")).not.toThrow();
  });
});
