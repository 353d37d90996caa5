import { describe, expect, it, vi } from "vitest";
import { speak, type SpeechEnvironment } from "../../../ui/src/frame/speech";

class Utterance {
  voice: { name: string } | null = null;
  volume = 0;
  rate = 0;
  constructor(readonly text: string) {}
}

function engine(voiceNames: string[]) {
  const target = new EventTarget();
  let voices = voiceNames.map((name) => ({ name }));
  const spoken: Utterance[] = [];
  const synth = {
    getVoices: () => voices,
    speak: (u: Utterance) => spoken.push(u),
    addEventListener: target.addEventListener.bind(target),
  };
  const env = {
    speechSynthesis: synth,
    SpeechSynthesisUtterance: Utterance,
  } as unknown as SpeechEnvironment;
  const installLater = (names: string[]) => {
    voices = names.map((name) => ({ name }));
    target.dispatchEvent(new Event("voiceschanged"));
  };
  return { env, spoken, installLater };
}

describe("speaking", () => {
  it("uses the voice with exactly the stored name, at volume 1 and rate 1", () => {
    const { env, spoken } = engine(["Microsoft Zira", "Microsoft David - English (United States)"]);
    speak("Hello rig.", "Microsoft David - English (United States)", env);
    expect(spoken).toHaveLength(1);
    expect(spoken[0]).toMatchObject({
      text: "Hello rig.",
      voice: { name: "Microsoft David - English (United States)" },
      volume: 1,
      rate: 1,
    });
  });

  it.each([
    ["a voice that is not installed", ["Microsoft Zira"], "Microsoft David"],
    ["a name that only starts the same", ["Microsoft David - English (United States)"], "Microsoft David"],
  ])("stays silent for %s", (_, installed, wanted) => {
    const { env, spoken } = engine(installed);
    speak("Hello rig.", wanted, env);
    expect(spoken).toEqual([]);
  });

  it("waits for a voice list that comes later", () => {
    const { env, spoken, installLater } = engine([]);
    speak("Hello rig.", "Zira", env);
    expect(spoken).toEqual([]);
    installLater(["Zira"]);
    expect(spoken.map((u) => u.text)).toEqual(["Hello rig."]);
    installLater(["Zira"]);
    expect(spoken).toHaveLength(1);
  });

  it("does nothing where the engine has no speech synthesis", () => {
    const warn = vi.spyOn(console, "warn");
    expect(() => speak("Hello rig.", "Zira", {})).not.toThrow();
    expect(warn).not.toHaveBeenCalled();
  });
});
