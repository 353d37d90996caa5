// Keeping the dashboard awake: the wake lock's life and the near-silent loop, including a locked engine.
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  holdScreenWakeLock,
  nearSilentWav,
  playNearSilentLoop,
} from "../../../../ui/src/dashboard/shell/keepAwake";

afterEach(() => vi.restoreAllMocks());
const settle = () => new Promise((r) => setTimeout(r, 0));

describe("the near-silent sound", () => {
  it("is 6.4 s of 8 kHz 8-bit mono samples between 127 and 129", () => {
    const wav = nearSilentWav();
    const view = new DataView(wav.buffer);
    expect(new TextDecoder().decode(wav.slice(0, 4))).toBe("RIFF");
    expect(view.getUint32(24, true)).toBe(8000);
    expect(view.getUint16(34, true)).toBe(8);
    expect(view.getUint32(40, true)).toBe(51_200);
    const samples = wav.slice(44);
    expect(samples).toHaveLength(51_200);
    expect(Math.min(...samples)).toBe(127);
    expect(Math.max(...samples)).toBe(129);
  });

  it("loops at volume 0.1, and waits for the first interaction when the engine refuses to start it", async () => {
    const refusal = Object.assign(new Error("needs a gesture"), { name: "NotAllowedError" });
    const play = vi
      .spyOn(HTMLMediaElement.prototype, "play")
      .mockRejectedValueOnce(refusal)
      .mockResolvedValue(undefined);
    vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
    const log = vi.spyOn(console, "log");
    const stop = playNearSilentLoop();
    await settle();
    expect(log).not.toHaveBeenCalledWith("Sound fix optimization for occluded chrome tab is ON...");
    document.dispatchEvent(new Event("pointerdown"));
    await settle();
    expect(log).toHaveBeenCalledWith("Sound fix optimization for occluded chrome tab is ON...");
    const audio = play.mock.contexts[0] as HTMLAudioElement;
    expect(audio.loop).toBe(true);
    expect(audio.volume).toBe(0.1);
    stop();
    document.dispatchEvent(new Event("pointerdown"));
    expect(play).toHaveBeenCalledTimes(2);
  });
});

describe("the screen wake lock", () => {
  it("is released when the dashboard ends, also when that comes before the lock was granted", async () => {
    const listeners: (() => void)[] = [];
    const sentinel = {
      released: false,
      release: vi.fn(async () => {
        sentinel.released = true;
        listeners.forEach((l) => l());
      }),
      addEventListener: (_: string, l: () => void) => listeners.push(l),
    };
    const log = vi.spyOn(console, "log");
    const release = holdScreenWakeLock({ request: async () => sentinel });
    release();
    await settle();
    expect(sentinel.release).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith("Screen Wake Lock released:", true);
  });

  it("logs a refusal by its name and message", async () => {
    const error = vi.spyOn(console, "error");
    holdScreenWakeLock({
      request: () => Promise.reject(Object.assign(new Error("page hidden"), { name: "NotAllowedError" })),
    });
    await settle();
    expect(error).toHaveBeenCalledWith("NotAllowedError, page hidden");
  });
});
