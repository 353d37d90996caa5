// The desktop page's decorations, as a user meets them: title bar buttons, raise on click, the strip of open
// windows, dialogs above every window, and an old tab after the program was started again.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { connectBridge, freePort, startDesktop, startFarnook, waitFor } from "./farnook.mjs";

let desktop;
let run;
let browser;
let page;
before(async () => {
  desktop = await startDesktop();
  ({ run, browser, page } = desktop);
});
after(() => desktop?.close());

const call = (frame) => desktop.bridge.call(frame);

async function open(label, options) {
  assert.equal((await call({ op: "window.create", label, options })).ok, null);
  await waitFor(() => box(label).isVisible(), `the ${label} frame`);
  const inner = await waitFor(() => page.frame({ name: `window-${label}` }), `the ${label} page`);
  await inner.waitForLoadState("load");
  return inner;
}

const box = (label) => page.locator(`.farnook-frame[data-label="${label}"]`);
const button = (label, name) => box(label).getByRole("button", { name, exact: true });
const stripButton = (label) => page.locator(`.farnook-window-strip button[data-label="${label}"]`);
const frameState = (label) =>
  box(label).evaluate((el) => ({
    shown: el.style.display !== "none",
    z: Number(el.style.zIndex),
    rect: el.getBoundingClientRect().toJSON(),
  }));
// Waits until `check(state)` holds for the frame's state, failing with the last state seen.
async function until(label, check, what) {
  let last;
  try {
    await waitFor(async () => check((last = await frameState(label))), what, 10000);
  } catch (error) {
    throw new Error(`${error.message}; last ${JSON.stringify(last)}`);
  }
}

test("close, minimise and restore from the title bar; a click inside raises; the strip restores", async () => {
  const alpha = await open("e2e-alpha", { title: "Alpha", width: 360, height: 240 });
  await open("e2e-beta", { title: "Beta", width: 360, height: 240 });
  // Beta opened later, cascaded over Alpha's lower right: a click in Alpha's visible corner raises it.
  const a = (await frameState("e2e-alpha")).rect;
  await page.mouse.click(a.left + 12, a.top + 40);
  await until("e2e-alpha", async (s) => s.z > (await frameState("e2e-beta")).z, "Alpha raised by a click");
  assert.equal(await alpha.evaluate(() => document.readyState), "complete");
  // A window opened now opens in front of the one just clicked.
  await open("e2e-gamma", { title: "Gamma", width: 200, height: 120 });
  await until("e2e-gamma", async (s) => s.z > (await frameState("e2e-alpha")).z, "Gamma opened in front");
  assert.equal((await call({ op: "window.op", label: "e2e-gamma", action: "close" })).ok, null);

  await button("e2e-alpha", "Minimise").click();
  await until("e2e-alpha", (s) => !s.shown, "Alpha minimised");
  await waitFor(
    async () => (await stripButton("e2e-alpha").getAttribute("data-minimized")) === "true",
    "Alpha marked minimised in the strip",
  );
  assert.equal(await stripButton("e2e-alpha").innerText(), "Alpha");

  // Beta was clicked last, so restoring Alpha from the strip must also bring it in front again.
  await page.mouse.click(
    (await frameState("e2e-beta")).rect.left + 60,
    (await frameState("e2e-beta")).rect.top + 60,
  );
  await stripButton("e2e-alpha").click();
  await until("e2e-alpha", (s) => s.shown, "Alpha restored from the strip");
  await until("e2e-alpha", async (s) => s.z > (await frameState("e2e-beta")).z, "Alpha in front");

  await button("e2e-alpha", "Maximise").click();
  const strip = await page.locator(".farnook-window-strip").boundingBox();
  const viewport = page.viewportSize();
  await until(
    "e2e-alpha",
    (s) =>
      s.rect.left === 0 && s.rect.top === 0 && s.rect.width === viewport.width && s.rect.bottom === strip.y,
    "Alpha filling the desktop above the strip",
  );
  await button("e2e-alpha", "Restore").click();
  await until("e2e-alpha", (s) => s.rect.width === 360, "Alpha at its own size again");

  await button("e2e-beta", "Close").click();
  await waitFor(async () => (await box("e2e-beta").count()) === 0, "Beta's frame to go");
  assert.equal((await call({ op: "window.exists", label: "e2e-beta" })).ok, false);
  assert.equal(await stripButton("e2e-beta").count(), 0);
  assert.equal((await call({ op: "window.op", label: "e2e-alpha", action: "close" })).ok, null);
});

test("the desktop page may only decorate: other requests on its connection are dropped", async () => {
  await open("e2e-plain", { title: "Plain", width: 200, height: 120 });
  const desktop = await connectBridge(run, { role: "desktop" });
  try {
    for (const frame of [
      { v: 2, op: "window.op", label: "e2e-plain", action: "setTitle", value: "Owned" },
      { v: 2, op: "command", name: "exit_application", args: {} },
      { v: 2, op: "window.create", label: "e2e-intruder", options: {} },
      "not json",
    ])
      desktop.socket.send(typeof frame === "string" ? frame : JSON.stringify(frame));
    desktop.send({ v: 2, op: "window.op", label: "e2e-plain", action: "minimize" });
    await until("e2e-plain", (s) => !s.shown, "the allowed minimise to arrive after the refused ones");
    assert.match(await stripButton("e2e-plain").innerText(), /^Plain$/);
    assert.equal((await call({ op: "window.exists", label: "e2e-intruder" })).ok, false);
    assert.equal(run.child.exitCode, null);
  } finally {
    desktop.close();
  }
  await call({ op: "window.op", label: "e2e-plain", action: "close" });
});

test("a dialog stands above every window, always-on-top ones too, and shows while its window is minimised", async () => {
  const welcome = await open("welcome", { title: "Welcome", width: 900, height: 640, center: true });
  await open("e2e-cover", { title: "Cover", width: 1200, height: 700, alwaysOnTop: true, center: true });
  assert.ok((await frameState("e2e-cover")).z > (await frameState("welcome")).z);

  const clear = welcome.getByRole("button", { name: "Clear Data" });
  await clear.waitFor();
  await clear.dispatchEvent("click"); // the cover lies over it, as a user would find it
  const dialog = welcome.getByRole("alertdialog");
  await dialog.waitFor();
  await until(
    "welcome",
    async (s) => s.z > (await frameState("e2e-cover")).z,
    "the dialog's window above the cover",
  );
  // A real click at the dialog's button lands on it: nothing lies over the dialog.
  const cancel = dialog.getByRole("button", { name: "Cancel" });
  assert.ok(await cancel.isVisible());

  assert.equal((await call({ op: "window.op", label: "welcome", action: "minimize" })).ok, null);
  await waitFor(
    async () => (await stripButton("welcome").getAttribute("data-minimized")) === "true",
    "welcome minimised",
  );
  assert.ok((await frameState("welcome")).shown, "a window with an open dialog stays on screen");
  await cancel.click();
  await until("welcome", (s) => !s.shown, "welcome minimised once the dialog is answered");
  await until(
    "welcome",
    async (s) => s.z < (await frameState("e2e-cover")).z,
    "welcome below the cover again",
  );

  for (const label of ["welcome", "e2e-cover"]) await call({ op: "window.op", label, action: "close" });
});

test("after a restart an old tab says so instead of retrying against the new run", async () => {
  const port = await freePort();
  const first = await startFarnook({ port });
  const tab = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  let second;
  try {
    await tab.goto(first.desktopUrl);
    await waitFor(() => tab.locator(".farnook-frame").count(), "the first run's frames");
    await first.stop();
    const notice = tab.locator("#desktop-notice");
    await waitFor(
      async () => /not reachable/.test((await notice.textContent().catch(() => "")) ?? ""),
      "the lost notice",
    );

    second = await startFarnook({ port });
    assert.notEqual(second.token, first.token);
    await waitFor(
      async () => /restarted/.test((await notice.textContent()) ?? ""),
      "the restarted notice",
      20000,
    );
    assert.match(await notice.textContent(), /new address the program printed/);
  } finally {
    await tab.close();
    await first.stop();
    await second?.stop();
  }
});

test('"Exit Farnook" ends the program with every window it has open', async () => {
  const own = await startFarnook();
  try {
    const dashboard = await connectBridge(own, { label: "dashboard" });
    for (const label of ["dashboard", "customabout", "goto", "highlights"])
      assert.equal(
        (await dashboard.call({ op: "window.create", label, options: { visible: label !== "goto" } })).ok,
        null,
      );
    dashboard.send({ v: 2, id: 1, op: "command", name: "exit_program", args: {} });
    assert.deepEqual(await own.exit, { code: 0, signal: null });
  } finally {
    await own.stop();
  }
});
