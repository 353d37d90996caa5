// Bus endpoints with the interface of the web platform's BroadcastChannel (docs/workers.md).
// Endpoints of one name in this page hear each other without the process; the process carries a post to
// every other window and worker, and a delivery from it to every endpoint of that name in this page.
import { bridgeGeneration, listen, notifyLater, request, sendLaterNow } from "./bridge";
import { fromWire, toWire } from "./busValues";
import { ColumnSet } from "./columns";
import { isFrozenForBus } from "./frozenMessages";

type Listener = (event: MessageEvent) => void;

const endpointsByName = new Map<string, Set<BusEndpoint>>();
let hubListening = -1; // the bridge generation listened on
// The channels some other window or worker hears, as the process last said (it says again whenever that
// changes, and before a new member can post); null until it has said. A post on a channel nobody else hears
// is not sent to the process at all.
let audience: Set<string> | null = null;

function copy<T>(message: T): T {
  if (isFrozenForBus(message)) return message; // every receiver may read the same one
  // A column set copies its columns in one piece; its points are made only when a receiver reads them.
  if (message instanceof ColumnSet) return message.clone() as T;
  return structuredClone(message);
}

// Delivery is asynchronous and in order: one queue per page keeps every endpoint's order. The queue runs as
// a microtask, at the end of the posting task: a live record's readouts then change in the task that drew
// its chart, and the page draws both in one frame (a message task came after that frame, and cost a second
// one). Timers would be worse still: clamped, and throttled in hidden windows.
// Listeners that keep answering each other would keep a microtask queue going for ever, and the page would
// never draw or take input again: after a bound of rounds back to back, the next round waits for a message
// task, as it would in a browser's own channels.
const queue: Array<() => void> = [];
let scheduled = false;
let running = false;
let rounds = 0; // rounds queued by deliveries, back to back in one task
const ROUNDS_IN_ONE_TASK = 1000;
let wake: MessagePort | null = null;
function runQueue(): void {
  scheduled = false;
  running = true;
  try {
    const tasks = queue.splice(0);
    for (const t of tasks) t();
  } finally {
    running = false;
  }
}
function schedule(task: () => void): void {
  queue.push(task);
  if (scheduled) return;
  scheduled = true;
  rounds = running ? rounds + 1 : 0;
  if (rounds < ROUNDS_IN_ONE_TASK) {
    queueMicrotask(runQueue);
    return;
  }
  rounds = 0;
  if (!wake) {
    const channel = new MessageChannel();
    channel.port1.onmessage = runQueue;
    wake = channel.port2;
  }
  wake.postMessage(null);
}

/** Resolves once every delivery queued so far, and every delivery those deliveries queued, has run. */
export function deliveriesDone(): Promise<void> {
  return new Promise((resolve) => {
    const check = () => (queue.length === 0 ? resolve() : schedule(check));
    schedule(check);
  });
}

// `owned`: the message is this page's alone (it came from the process, or is a post's own copy), so the last
// receiver may keep it. A post's copy is encoded for the process before that receiver can change it.
function deliverLocally(name: string, message: unknown, except: BusEndpoint | null, owned = false): void {
  const receivers = [...(endpointsByName.get(name) ?? [])].filter((e) => e !== except);
  receivers.forEach((receiver, i) => {
    if (owned && i === receivers.length - 1)
      schedule(() => {
        sendLaterNow();
        receiver.dispatch(message);
      });
    else {
      const data = copy(message);
      schedule(() => receiver.dispatch(data));
    }
  });
}

function ensureHubListener(): void {
  if (hubListening === bridgeGeneration()) return;
  hubListening = bridgeGeneration();
  audience = null;
  listen<{ channel: string; data: unknown }>("bus", (payload) => {
    if (payload && typeof payload.channel === "string")
      deliverLocally(payload.channel, fromWire(payload.data), null, true);
  });
  listen<{ channels: unknown }>("bus.audience", (payload) => {
    if (Array.isArray(payload?.channels))
      audience = new Set(payload.channels.filter((c): c is string => typeof c === "string"));
  });
}

export class BusEndpoint {
  onmessage: Listener | null = null;
  private readonly listeners = new Set<Listener>();
  private closed = false;

  constructor(readonly name: string) {
    ensureHubListener();
    let set = endpointsByName.get(name);
    if (!set) {
      endpointsByName.set(name, (set = new Set()));
      request("bus.listen", { channel: name }).catch((error: unknown) =>
        console.error(`bus: cannot listen on ${name}: ${String(error)}`),
      );
    }
    set.add(this);
  }

  postMessage(message: unknown): void {
    if (this.closed) throw new DOMException("BroadcastChannel is closed.", "InvalidStateError");
    const data = copy(message); // a later change by the poster reaches nobody
    // The copy is this post's own: it goes to the process, encoded at the end of the poster's task, and the
    // last local receiver takes it.
    const name = this.name;
    if (audience === null || audience.has(name))
      notifyLater("bus.post", () => ({ channel: name, data: toWire(data) }));
    deliverLocally(this.name, data, this, true);
  }

  addEventListener(type: string, listener: Listener): void {
    if (type === "message") this.listeners.add(listener);
  }

  removeEventListener(type: string, listener: Listener): void {
    if (type === "message") this.listeners.delete(listener);
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    const set = endpointsByName.get(this.name);
    if (!set) return;
    set.delete(this);
    if (set.size === 0) {
      endpointsByName.delete(this.name);
      request("bus.unlisten", { channel: this.name }).catch(() => {});
    }
  }

  // Called from the delivery queue.
  dispatch(data: unknown): void {
    if (this.closed) return;
    const event = new MessageEvent("message", { data });
    try {
      this.onmessage?.(event);
    } catch (error) {
      console.error(`bus: a ${this.name} listener failed:`, error);
    }
    for (const l of [...this.listeners]) {
      try {
        l(event);
      } catch (error) {
        console.error(`bus: a ${this.name} listener failed:`, error);
      }
    }
  }
}

// The endpoints every window opens at start, in this order; a name listed twice opens two endpoints.
// Posters use the first endpoint of a name, listeners the second, so screens of one window hear each other.
const twice = (name: string) => [name, name];
export const WINDOW_ENDPOINTS: readonly string[] = [
  ...twice("global_channel"),
  ...twice("dashboard_channel"),
  "pit_volumes",
  "chart_one",
  "chart_one2",
  "chart_two",
  "chart_three",
  "comments",
  "chart_socket",
  "chart_one_socket",
  "chart_two_socket",
  "chart_three_socket",
  "alarm_socket",
  "chart_data_old",
  "chart_one_old",
  "chart_two_old",
  "chart_three_old",
  "chart_one_report",
  "chart_two_report",
  "chart_three_report",
  "chart_four_report",
  "report_comment",
  "chrom_table",
  "chrom_socket",
  "chrom_one_old",
  "chrom_channel",
  "params_channel",
  "chart_socket",
  "chart_data_old",
  "pit_volumes",
  "chart_one",
  "chart_one2",
  "chart_two",
  "chart_three",
  "comments",
  "chart_one_socket",
  "chart_two_socket",
  "chart_three_socket",
  "alarm_socket",
  "chart_one_old",
  "chart_two_old",
  "chart_three_old",
  "chart_one_report",
  "chart_two_report",
  "chart_three_report",
  "chart_four_report",
  "report_comment",
  "chrom_table",
  "chrom_socket",
  "chrom_one_old",
  "chrom_channel",
  ...twice("zone_channel"),
  "params_channel",
  ...[
    "voice_channel",
    "change_screen_channel",
    "silent_alarm_channel",
    "pit_comms_channel",
    "alias_comms_channel",
    "team_channel",
    "action_channel",
    "target_depth_channel",
    "new_database_channel",
    "unit_name_channel",
    "mudlogger_channel",
    "trip_tank_channel",
    "connected_remote_clients",
    "well_info_channel",
    "logger_ip_channel",
    "goto_channel",
    "goto_comment",
    "download_playback",
    "depth_marker",
    "depth_insert_marker",
    "comment_results",
  ].flatMap(twice),
];

let windowEndpoints: Map<string, BusEndpoint[]> | null = null;

// Opens this window's endpoints once; later calls return the same ones.
export function openWindowEndpoints(): Map<string, BusEndpoint[]> {
  if (windowEndpoints) return windowEndpoints;
  windowEndpoints = new Map();
  for (const name of WINDOW_ENDPOINTS) {
    const list = windowEndpoints.get(name) ?? [];
    list.push(new BusEndpoint(name));
    windowEndpoints.set(name, list);
  }
  return windowEndpoints;
}

function endpoint(name: string, index: number): BusEndpoint {
  const list = openWindowEndpoints().get(name);
  const found = list?.[index];
  if (!found) throw new Error(`no endpoint ${index + 1} of ${name} in this window`);
  return found;
}

// The first endpoint of a name: the one posters use.
export const firstEndpoint = (name: string) => endpoint(name, 0);
// The second endpoint of a name: the one listeners use (the first when a name is opened only once).
export const secondEndpoint = (name: string) => {
  const list = openWindowEndpoints().get(name);
  return endpoint(name, list && list.length > 1 ? 1 : 0);
};

// Closes every endpoint of this page (tests; a closing window loses them with the page anyway).
export function closeAllEndpoints(): void {
  for (const set of [...endpointsByName.values()]) for (const e of [...set]) e.close();
  windowEndpoints = null;
}
