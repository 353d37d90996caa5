// A second start with the same profile hands its arguments to the running program and ends.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import { binary, connectBridge, startFarnook, waitFor, within } from "./farnook.mjs";

let run;
after(() => run?.stop());

test("a second start hands over its arguments and exits 0", async () => {
  run = await startFarnook();
  const page = await connectBridge(run, { label: "splashscreen" });

  const feed = join(run.profile, "handed-over.toml");
  writeFileSync(feed, "");
  const args = ["--backend", "browser", "--port", "0", "--profile", run.profile, "--feed-config", feed];
  const cwd = tmpdir();
  const second = spawn(binary, args, {
    cwd,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let secondOutput = "";
  second.stdout.on("data", (d) => (secondOutput += d));
  second.stderr.on("data", (d) => (secondOutput += d));
  const exited = new Promise((ok) => second.on("exit", (c, signal) => ok(c ?? signal)));
  const code = await within(exited, 10000, "the second start to end").catch((e) => {
    second.kill("SIGKILL");
    throw e;
  });
  assert.equal(code, 0, secondOutput);

  const line = await waitFor(
    () =>
      run
        .output()
        .split("\n")
        .find((l) => l.startsWith("Korvane Farnook, ")),
    "the first instance's line about the second start",
  );
  assert.ok(line.includes(feed), line);
  assert.ok(line.includes("--feed-config"), line);

  const event = await page.next((f) => f.event === "single-instance", "the single-instance event");
  assert.equal(event.v, 2);
  assert.ok(Array.isArray(event.payload.args));
  assert.ok(event.payload.args.includes(feed), JSON.stringify(event.payload));
  assert.ok(event.payload.args.includes("--feed-config"), JSON.stringify(event.payload));
  assert.equal(event.payload.cwd, cwd);
  page.close();
  assert.equal(run.child.exitCode, null, "the first instance keeps running");
});
