// Shared test fixtures: real openssl, a real broker process, a real MQTT client and the realtime service's
// official client (from tools/node_modules).
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

export const toolsDir = fileURLToPath(new URL("../../tools/", import.meta.url));
const requireFromTools = createRequire(join(toolsDir, "package.json"));
export const mqtt = requireFromTools("mqtt");
export const Ably = requireFromTools("ably");

export function tempDir(t, prefix = "farnook-tools-") {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  t?.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

export function openssl(args, input) {
  const r = spawnSync("openssl", args, { input, maxBuffer: 64 * 1024 * 1024 });
  if (r.status !== 0) throw new Error(`openssl ${args.join(" ")} failed: ${r.stderr}`);
  return r.stdout;
}

export function makeCerts(dir) {
  const r = spawnSync("bash", [join(toolsDir, "test-broker/make-cert.sh"), dir], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`make-cert.sh failed: ${r.stderr}`);
  return { ca: join(dir, "ca.pem"), cert: join(dir, "server.pem"), key: join(dir, "server.key") };
}

// Runs node with `args` in the tools folder; resolves with { code, stdout, stderr } when it exits.
function runNode(args, options = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, args, { cwd: toolsDir, ...options });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    child.on("error", reject);
    child.on("close", (code) => resolve({ code, stdout, stderr }));
  });
}

// Runs a node script of the tools.
export const runTool = (script, args, options = {}) => runNode([join(toolsDir, script), ...args], options);

// Starts the broker with --port 0 and waits for its JSON line. Stopped when the test ends.
export async function startBroker(t, certs, extra = []) {
  const child = spawn(
    process.execPath,
    [
      join(toolsDir, "test-broker/broker.mjs"),
      "--cert",
      certs.cert,
      "--key",
      certs.key,
      "--port",
      "0",
      ...extra,
    ],
    { cwd: toolsDir, stdio: ["ignore", "pipe", "pipe"] },
  );
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  t.after(() => {
    if (child.exitCode === null) child.kill("SIGTERM");
  });
  const line = await new Promise((resolve, reject) => {
    const rl = createInterface({ input: child.stdout });
    rl.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`broker exited ${code}: ${stderr}`)));
  });
  const info = JSON.parse(line);
  return { ...info, child, stderr: () => stderr };
}

export function connect(url, options) {
  return mqtt.connectAsync(url, {
    protocolVersion: 4,
    reconnectPeriod: 0,
    connectTimeout: 10000,
    ...options,
  });
}

// Runs `body` (module code with `Ably`, `clientOptions`, `url`, `key` in scope) in a child node that trusts
// `ca`; resolves with its stdout lines parsed as JSON.
export async function withClient(ca, url, key, body) {
  const script = `import * as Ably from 'ably';
import { clientOptions } from './realtime-standin/publish.mjs';
const url = ${JSON.stringify(url)}, key = ${JSON.stringify(key)};
const out = (o) => console.log(JSON.stringify(o));
${body}`;
  const r = await runNode(["--input-type=module", "-e", script], {
    env: { ...process.env, NODE_EXTRA_CA_CERTS: ca },
  });
  if (r.code !== 0) throw new Error(`client exited ${r.code}: ${r.stderr}`);
  return r.stdout
    .trim()
    .split("\n")
    .filter(Boolean)
    .map((l) => JSON.parse(l));
}
