// Keeps the dashboard's display on and its timers at full speed while the window is hidden or covered: a
// screen wake lock, and a looped near-silent sound (an engine that plays audio does not throttle the page).

interface WakeLockSentinelLike {
  released: boolean;
  release(): Promise<void>;
  addEventListener(type: "release", listener: () => void): void;
}

interface WakeLockLike {
  request(type: "screen"): Promise<WakeLockSentinelLike>;
}

function describe(error: unknown): string {
  if (error instanceof Error) return `${error.name}, ${error.message}`;
  return String(error);
}

/** Requests the screen wake lock; the returned function releases it (also when the request is still open). */
export function holdScreenWakeLock(wakeLock: WakeLockLike | undefined = navigatorWakeLock()): () => void {
  let sentinel: WakeLockSentinelLike | null = null;
  let released = false;
  if (!wakeLock) {
    console.error("NotSupportedError, the screen wake lock is not available");
    return () => {};
  }
  wakeLock
    .request("screen")
    .then((lock) => {
      sentinel = lock;
      lock.addEventListener("release", () => console.log("Screen Wake Lock released:", lock.released));
      if (released) void lock.release();
    })
    .catch((error: unknown) => console.error(describe(error)));
  return () => {
    released = true;
    sentinel?.release().catch((error: unknown) => console.error(describe(error)));
  };
}

function navigatorWakeLock(): WakeLockLike | undefined {
  return (navigator as unknown as { wakeLock?: WakeLockLike }).wakeLock;
}

const SAMPLE_RATE = 8000;
const SECONDS = 6.4;

/** 6.4 s of 8,000 Hz, 8-bit mono samples of 127 to 129 as a WAV file: audible to the engine, not to people. */
export function nearSilentWav(): Uint8Array {
  const samples = Math.round(SAMPLE_RATE * SECONDS);
  const bytes = new Uint8Array(44 + samples);
  const view = new DataView(bytes.buffer);
  const text = (offset: number, s: string) => {
    for (let i = 0; i < s.length; i++) bytes[offset + i] = s.charCodeAt(i);
  };
  text(0, "RIFF");
  view.setUint32(4, 36 + samples, true);
  text(8, "WAVE");
  text(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, SAMPLE_RATE, true);
  view.setUint32(28, SAMPLE_RATE, true); // bytes per second
  view.setUint16(32, 1, true); // block align
  view.setUint16(34, 8, true); // bits per sample
  text(36, "data");
  view.setUint32(40, samples, true);
  for (let i = 0; i < samples; i++) bytes[44 + i] = 127 + (i % 3);
  return bytes;
}

/**
 * Plays the near-silent sound in a loop at volume 0.1 until the returned function is called. If the engine
 * refuses to play before the user has interacted with the page, it starts at the first interaction.
 */
export function playNearSilentLoop(doc: Document = document): () => void {
  const url = URL.createObjectURL(new Blob([nearSilentWav() as BlobPart], { type: "audio/wav" }));
  const audio = new Audio(url);
  audio.loop = true;
  audio.volume = 0.1;
  let stopped = false;
  const unlockEvents = ["pointerdown", "keydown", "touchstart"] as const;
  const retry = () => {
    for (const type of unlockEvents) doc.removeEventListener(type, retry, true);
    start();
  };
  const start = () => {
    if (stopped) return;
    // Older engines (and test doubles) return nothing from play(): treat that as started.
    Promise.resolve(audio.play())
      .then(() => console.log("Sound fix optimization for occluded chrome tab is ON..."))
      .catch((error: unknown) => {
        if (stopped) return;
        if (error instanceof Error && error.name === "NotAllowedError") {
          for (const type of unlockEvents) doc.addEventListener(type, retry, true);
        } else {
          console.error(describe(error));
        }
      });
  };
  start();
  return () => {
    stopped = true;
    for (const type of unlockEvents) doc.removeEventListener(type, retry, true);
    audio.pause();
    URL.revokeObjectURL(url);
  };
}
