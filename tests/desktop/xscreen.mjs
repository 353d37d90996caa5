// The X side of the desktop walks: a private X server (Xvfb, no window manager), the program's windows,
// screenshots and figures of their pixels, and real input (XTest through tests/desktop/xinput.py).
import { execFileSync, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, openSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { waitFor } from "../e2e/farnook.mjs";

const here = dirname(fileURLToPath(import.meta.url));

// Starts Xvfb on a free display; `cleanup` gets the step that ends it. Returns the environment for programs
// on that display, with a home of its own under `work` (no setting of the machine's user is read or written).
export async function startXvfb({ work, screen, cleanup }) {
  const displayFile = join(work, "display");
  const fd = openSync(displayFile, "w");
  const args = ["-displayfd", "3", "-screen", "0", `${screen.width}x${screen.height}x24`, "-nolisten", "tcp"];
  const xvfb = spawn("Xvfb", args, { stdio: ["ignore", "ignore", "ignore", fd] });
  cleanup.push(() => xvfb.kill("SIGTERM"));
  const number = await waitFor(
    () => readFileSync(displayFile, "utf8").trim(),
    "Xvfb's display number",
    10000,
  );
  const home = join(work, "home");
  const env = {
    ...process.env,
    DISPLAY: `:${number}`,
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    NO_AT_BRIDGE: "1",
  };
  for (const d of [env.XDG_CONFIG_HOME, env.XDG_DATA_HOME, env.XDG_CACHE_HOME])
    mkdirSync(d, { recursive: true });
  return env;
}

const run = (cmd, args, env, options = {}) =>
  execFileSync(cmd, args, { env, stdio: ["ignore", "pipe", "ignore"], maxBuffer: 256 << 20, ...options });
const text = (cmd, args, env) => run(cmd, args, env, { encoding: "utf8" });

// The mapped top-level windows: { id, title, pid, x, y, width, height }; only those of `pid` when given.
export function windows(env, pid) {
  const found = [];
  for (const line of text("xwininfo", ["-root", "-children"], env).split("\n")) {
    const id = /^\s+(0x[0-9a-f]+)/.exec(line)?.[1];
    if (!id) continue;
    try {
      const owner = Number(/= (\d+)/.exec(text("xprop", ["-id", id, "_NET_WM_PID"], env))?.[1]);
      if (pid !== undefined && owner !== pid) continue;
      const info = text("xwininfo", ["-id", id], env);
      if (!info.includes("IsViewable")) continue;
      const num = (re) => Number(re.exec(info)?.[1]);
      const name = text("xprop", ["-id", id, "_NET_WM_NAME"], { ...env, LC_ALL: "C.UTF-8" });
      found.push({
        id,
        title: /"(.*)"/.exec(name)?.[1] ?? "",
        pid: owner,
        x: num(/Absolute upper-left X:\s+(-?\d+)/),
        y: num(/Absolute upper-left Y:\s+(-?\d+)/),
        width: num(/Width:\s+(\d+)/),
        height: num(/Height:\s+(\d+)/),
      });
    } catch {
      // the window went away while it was read
    }
  }
  return found;
}

// A screenshot of the whole screen.
export function screenshot(env, file) {
  run("import", ["-window", "root", file], env);
  return file;
}

// An ImageMagick figure (`-format`) of a box of a screenshot.
export function figure(file, box, fx) {
  return text("convert", [file, "-crop", geometry(box), "+repage", "-format", fx, "info:"]);
}

const geometry = (b) => `${b.width}x${b.height}+${b.x}+${b.y}`;

// The pixels of a box of a screenshot: { width, height, at(x, y) -> [r, g, b] }.
export function pixels(file, box) {
  const data = run("convert", [
    file,
    "-crop",
    geometry(box),
    "+repage",
    "-alpha",
    "off",
    "-depth",
    "8",
    "rgb:-",
  ]);
  const { width, height } = box;
  if (data.length !== width * height * 3) throw new Error(`${geometry(box)} is not inside ${file}`);
  return {
    width,
    height,
    data,
    at: (x, y) => {
      const i = (y * width + x) * 3;
      return [data[i], data[i + 1], data[i + 2]];
    },
  };
}

// What a box shows, as a short text that changes with any of its pixels.
export const signature = (file, box) => createHash("sha1").update(pixels(file, box).data).digest("hex");

// How many pixels of a box are near white (the page's text fields are white boxes on dark pages).
export function whitePixels(file, box) {
  const p = pixels(file, box);
  let n = 0;
  for (let i = 0; i < p.data.length; i += 3)
    if (p.data[i] > 235 && p.data[i + 1] > 235 && p.data[i + 2] > 235) n++;
  return n;
}

// The most rows of one pixel column of a box (or of its right neighbour, for a line drawn between two
// columns) that are green: green clearly above red and blue, as a green series line is on a dark or a white
// chart, also where it is blended with the background at its edges.
export function tallestGreenColumn(file, box) {
  const p = pixels(file, box);
  const green = new Uint8Array(p.width * p.height);
  for (let y = 0; y < p.height; y++)
    for (let x = 0; x < p.width; x++) {
      const [r, g, b] = p.at(x, y);
      green[y * p.width + x] = g - r > 30 && g - b > 30 ? 1 : 0;
    }
  let best = 0;
  for (let x = 0; x < p.width; x++) {
    let n = 0;
    for (let y = 0; y < p.height; y++) {
      const row = y * p.width;
      if (green[row + x] || (x + 1 < p.width && green[row + x + 1])) n++;
    }
    best = Math.max(best, n);
  }
  return best;
}

// Real pointer and key events: input(env, "click:X,Y", "type:TEXT", "key:Return", "sleep:MS", ...).
export const input = (env, ...commands) => text("python3", [join(here, "xinput.py"), ...commands], env);

// Asks windows to close as a window manager's close button does.
export const closeWindows = (env, ...ids) => text("python3", [join(here, "wm_delete.py"), ...ids], env);
