// The alarm voice. The stored default names a Windows voice; on a machine without it a fresh install would
// speak nothing, ever. So while the stored voice is still that untouched default and is not installed, the
// first installed English voice speaks (and "Change voice" shows it as current); a voice the user chose is
// used as it is, and speaks nothing when it is not installed.
import { speak, type SpeechEnvironment } from "../frame/speech";
import { ALARM_DEFAULTS, useAlarmStore } from "./alarmStore";

interface VoiceLike {
  name: string;
  lang: string;
}

export function effectiveVoice(stored: unknown, voices: readonly VoiceLike[]): string {
  const name = typeof stored === "string" ? stored : String(stored ?? "");
  if (name !== ALARM_DEFAULTS.selectedVoice || voices.some((v) => v.name === name)) return name;
  const english = voices.find((v) => /^en\b/i.test(String(v.lang ?? "").replace("_", "-")));
  return english ? english.name : name;
}

/** Speaks `text` in the alarm voice (the store's choice as `effectiveVoice` reads it). */
export function speakAlert(text: string, env: SpeechEnvironment = window): void {
  const synth = env.speechSynthesis;
  if (!synth) return;
  const say = () =>
    speak(text, effectiveVoice(useAlarmStore.getState().selectedVoice, synth.getVoices()), env);
  try {
    if (synth.getVoices().length > 0) say();
    else synth.addEventListener("voiceschanged", say, { once: true });
  } catch (error) {
    console.warn("[alarms] - speech failed:", error);
  }
}

export type AlarmSound = "low" | "high";

const SOUND_FILES: Readonly<Record<AlarmSound, string>> = { low: "./min.mp3", high: "./max.mp3" };

/** Plays an alarm sound once; a sound that cannot play is ignored. */
export function playAlarmSound(sound: AlarmSound): void {
  try {
    const audio = new Audio(SOUND_FILES[sound]);
    audio
      .play()
      ?.catch((error: unknown) => console.warn(`[alarms] - the ${sound} alarm sound did not play:`, error));
  } catch (error) {
    console.warn(`[alarms] - the ${sound} alarm sound did not play:`, error);
  }
}
