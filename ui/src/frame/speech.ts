// Spoken prompts and alerts in the chosen voice. The web engine may have no speech synthesis at all, and a
// voice name that is not installed keeps everything silent, as the alarm voice setting promises.

export interface SpeechEnvironment {
  speechSynthesis?: SpeechSynthesis;
  SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance;
}

function sayWith(env: Required<SpeechEnvironment>, text: string, voiceName: string): boolean {
  const voice = env.speechSynthesis.getVoices().find((v) => v.name === voiceName);
  if (!voice) return false;
  const utterance = new env.SpeechSynthesisUtterance(text);
  utterance.voice = voice;
  utterance.volume = 1;
  utterance.rate = 1;
  env.speechSynthesis.speak(utterance);
  return true;
}

// Speaks `text` in the voice named `voiceName`. The engine may list its voices only after a moment; then the
// text waits for that list.
export function speak(text: string, voiceName: string, env: SpeechEnvironment = window): void {
  const synth = env.speechSynthesis;
  const Utterance = env.SpeechSynthesisUtterance;
  if (!synth || !Utterance) return;
  const ready = { speechSynthesis: synth, SpeechSynthesisUtterance: Utterance };
  try {
    if (synth.getVoices().length > 0) {
      sayWith(ready, text, voiceName);
      return;
    }
    synth.addEventListener("voiceschanged", () => sayWith(ready, text, voiceName), { once: true });
  } catch (error) {
    console.warn(`[speech] - could not speak "${text}":`, error);
  }
}
