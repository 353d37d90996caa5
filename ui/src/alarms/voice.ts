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

// WebKitGTK's media player cannot load from the program's own URL scheme (it fails with a format error), but
// plays a blob of the same bytes; so each file is fetched once and played from a blob URL, in both backends.
const soundUrls = new Map<AlarmSound, Promise<string>>();

function soundUrl(sound: AlarmSound): Promise<string> {
  let url = soundUrls.get(sound);
  if (!url) {
    url = fetch(SOUND_FILES[sound])
      .then((response) => {
        if (!response.ok) throw new Error(`${SOUND_FILES[sound]}: HTTP ${response.status}`);
        return response.blob();
      })
      .then((blob) => URL.createObjectURL(blob));
    // A failed fetch is tried again next time.
    url.catch(() => soundUrls.delete(sound));
    soundUrls.set(sound, url);
  }
  return url;
}

/** Plays an alarm sound once; a sound that cannot play is ignored. */
export function playAlarmSound(sound: AlarmSound): void {
  soundUrl(sound)
    .then((url) => new Audio(url).play())
    .catch((error: unknown) => console.warn(`[alarms] - the ${sound} alarm sound did not play:`, error));
}
