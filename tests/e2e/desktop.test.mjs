// The program as a user meets it in a web browser: the splash, the screens, right clicks, and the end.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { connectBridge, openDesktop, startFarnook, waitFor, within } from "./farnook.mjs";

const SPLASH_TEXTS = [
  "Please wait...initializing application",
  "Initializing shared components...",
  "Reading preferences...",
  "Reading font list...",
  "Done sorting font list...",
  "Checking OS support...",
  "Checking universal compatibility...",
  "Getting RTM ready...",
  "Almost done...",
];
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const SPLASH_LINE = new RegExp(`(?:${SPLASH_TEXTS.map(escape).join("|")}) (\\d+)%`);

let run;
let browser;
let page;
before(async () => {
  run = await startFarnook();
  ({ browser, page } = await openDesktop(run));
});
after(async () => {
  await browser?.close();
  await run?.stop();
});

async function splashText() {
  const frame = page.frame({ name: "window-splashscreen" });
  if (!frame) return null;
  try {
    return await frame.evaluate(() => document.body?.innerText ?? "");
  } catch {
    return null; // the frame went away between the lookup and the read
  }
}

test("the splash shows its progress, then gives way to the playback window", async () => {
  const splash = page.locator("iframe#window-splashscreen");
  await waitFor(() => splash.isVisible(), "the splash frame to be visible");

  const percentages = [];
  const deadline = Date.now() + 20000;
  while ((await splash.count()) > 0) {
    assert.ok(Date.now() < deadline, `the splash is still open; seen ${percentages.join(", ")}`);
    const text = await splashText();
    const match = text && SPLASH_LINE.exec(text);
    if (match) percentages.push(Number(match[1]));
    else if (text !== null && percentages.length > 0)
      assert.fail(`unexpected splash text: ${JSON.stringify(text)}`);
    await new Promise((r) => setTimeout(r, 1000));
  }
  assert.ok(percentages.length >= 2, `the splash text was read: ${percentages.join(", ")}`);
  for (let i = 1; i < percentages.length; i++)
    assert.ok(percentages[i] >= percentages[i - 1], `progress never falls: ${percentages.join(", ")}`);

  await waitFor(() => page.locator("iframe#window-playbackavailable").count(), "the playbackavailable frame");
  assert.equal(await page.locator("iframe#window-splashscreen").count(), 0);
  const iframe = page.locator("iframe#window-playbackavailable");
  assert.equal(await iframe.getAttribute("data-label"), "playbackavailable");
  assert.equal(await iframe.getAttribute("name"), "window-playbackavailable");
});

test("an unknown label and the main label show an empty page", async () => {
  const other = await browser.newPage();
  try {
    for (const label of ["nosuchscreen", "main"]) {
      await other.goto(`${run.base}/index.html?label=${label}&token=${run.token}`);
      await other.waitForLoadState("load");
      await other.locator("#root").waitFor({ state: "attached" });
      // Give the page's script its turn to render before asserting that nothing was drawn.
      await other.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 300))));
      assert.equal((await other.locator("#root").innerText()).trim(), "", label);
    }
  } finally {
    await other.close();
  }
});

test("right clicks do not open the browser's menu", async () => {
  const probe = () => {
    window.__contextmenuPrevented = undefined;
    window.addEventListener("contextmenu", (e) => (window.__contextmenuPrevented = e.defaultPrevented), {
      once: true,
    });
  };
  const other = await browser.newPage();
  try {
    await other.goto(`${run.base}/index.html?label=main&token=${run.token}`);
    await other.waitForLoadState("load");
    await other.evaluate(probe);
    await other.mouse.click(50, 50, { button: "right" });
    assert.equal(
      await waitFor(() => other.evaluate(() => window.__contextmenuPrevented), "contextmenu"),
      true,
    );
  } finally {
    await other.close();
  }

  const frame = page.frame({ name: "window-playbackavailable" });
  assert.ok(frame, "the playback window is open");
  await frame.evaluate(probe);
  await frame.evaluate(() =>
    document.body.dispatchEvent(
      new MouseEvent("contextmenu", {
        bubbles: true,
        cancelable: true,
        button: 2,
        clientX: 5,
        clientY: 5,
      }),
    ),
  );
  assert.equal(await frame.evaluate(() => window.__contextmenuPrevented), true);
});

test("the program ends with code 0 when its last window closes", async () => {
  const bridge = await connectBridge(run, { label: "splashscreen" });
  bridge.send({
    v: 2,
    id: 1,
    op: "window.op",
    label: "playbackavailable",
    action: "close",
  });
  const { code, signal } = await within(run.exit, 10000, "the program to end");
  assert.equal(signal, null);
  assert.equal(code, 0, run.output());
  assert.deepEqual(
    bridge.frames.find((f) => f.id === 1),
    { v: 2, id: 1, ok: null },
  );
});
