// What watching the dashboard costs: the page's main-thread time per record, and the CPU share of the
// renderer, GPU and farnook processes from /proc. Used by latency.mjs.
import { readFileSync, readdirSync } from "node:fs";

const TICKS_PER_SECOND = 100; // USER_HZ on Linux

// The main-thread busy time of the page (and its same-site frames), in ms, from the DevTools metrics.
export async function mainThreadMs(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  const task = metrics.find((m) => m.name === "TaskDuration");
  return (task?.value ?? NaN) * 1000;
}

// The fields of a /proc stat file after the command name, which is in parentheses and may hold spaces.
function statFields(path) {
  const stat = readFileSync(path, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

// User and system CPU ticks in those fields.
const cpuTicks = (fields) => Number(fields[11]) + Number(fields[12]);

function readProc(pid) {
  try {
    const rest = statFields(`/proc/${pid}/stat`);
    // Chromium rewrites its command line into one space-separated title.
    const cmdline = readFileSync(`/proc/${pid}/cmdline`, "utf8").split(/[\0 ]/);
    return { pid, ppid: Number(rest[1]), ticks: cpuTicks(rest), cmdline };
  } catch {
    return null; // gone
  }
}

// The processes to watch: farnook, and the renderer and GPU processes of the browser that descends from
// `ancestorPid`.
export function watchedProcesses(ancestorPid, farnookPid) {
  const all = readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .map((d) => readProc(Number(d)))
    .filter(Boolean);
  const byPid = new Map(all.map((p) => [p.pid, p]));
  const descends = (p) => {
    for (let q = p; q; q = byPid.get(q.ppid)) if (q.pid === ancestorPid) return true;
    return false;
  };
  const kind = (p) => {
    if (p.pid === farnookPid) return "farnook";
    if (!descends(p)) return null;
    const type = p.cmdline.find((a) => a.startsWith("--type="));
    if (type === "--type=renderer") return "renderer";
    if (type === "--type=gpu-process") return "gpu";
    return null;
  };
  return all.map((p) => ({ pid: p.pid, kind: kind(p) })).filter((p) => p.kind);
}

// CPU ticks by kind for the given processes.
function ticksByKind(processes) {
  const total = { renderer: 0, gpu: 0, farnook: 0 };
  for (const { pid, kind } of processes) total[kind] += readProc(pid)?.ticks ?? 0;
  return total;
}

// CPU ticks of every thread of the given processes, by "kind thread-name" (threads of one name summed).
function ticksByThread(processes) {
  const total = new Map();
  for (const { pid, kind } of processes) {
    let tids = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue; // gone
    }
    for (const tid of tids) {
      try {
        const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
        const key = `${kind} ${name}`;
        total.set(key, (total.get(key) ?? 0) + cpuTicks(statFields(`/proc/${pid}/task/${tid}/stat`)));
      } catch {
        // gone
      }
    }
  }
  return total;
}

// Share of one core used by each kind while `during()` runs: { renderer, gpu, farnook, total } in percent,
// and `threads`: the busiest threads, [name, percent], where the time went inside those processes.
export async function cpuShare(processes, during) {
  const before = ticksByKind(processes);
  const threadsBefore = ticksByThread(processes);
  const t0 = performance.now();
  await during();
  const seconds = (performance.now() - t0) / 1000;
  const after = ticksByKind(processes);
  const percent = (ticks) => (ticks / TICKS_PER_SECOND / seconds) * 100;
  const share = {};
  for (const k of Object.keys(before)) share[k] = percent(after[k] - before[k]);
  share.total = share.renderer + share.gpu + share.farnook;
  share.threads = [...ticksByThread(processes)]
    .map(([name, ticks]) => [name, percent(ticks - (threadsBefore.get(name) ?? 0))])
    .filter(([, p]) => p >= 0.1)
    .sort((x, y) => y[1] - x[1])
    .slice(0, 8);
  return share;
}

// CPU time of the renderers' main threads (the thread whose id is the process id), in ms. Unlike the
// DevTools task durations this does not grow when other programs keep the cores busy.
export function rendererMainThreadMs(processes) {
  let ticks = 0;
  for (const { pid, kind } of processes) {
    if (kind !== "renderer") continue;
    try {
      ticks += cpuTicks(statFields(`/proc/${pid}/task/${pid}/stat`));
    } catch {
      // gone
    }
  }
  return (ticks / TICKS_PER_SECOND) * 1000;
}
