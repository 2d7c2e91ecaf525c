/** The platform's speech synthesis, when there is one. */
export interface Speech {
  synth: SpeechSynthesis;
  Utterance: typeof SpeechSynthesisUtterance;
}

export const NO_SPEECH = 'Read-aloud is not available: this system offers no speech synthesis.';

export function platformSpeech(): Speech | null {
  if (typeof window === 'undefined') return null;
  const synth = (window as { speechSynthesis?: SpeechSynthesis }).speechSynthesis;
  const Utterance = (window as { SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance }).SpeechSynthesisUtterance;
  return synth && Utterance ? { synth, Utterance } : null;
}

/** The chosen voice when it is still installed; otherwise the system's default (null). */
export function chosenVoice(voices: readonly SpeechSynthesisVoice[], uri: string | null): SpeechSynthesisVoice | null {
  if (!uri) return null;
  return voices.find((v) => v.voiceURI === uri) ?? null;
}

export function voiceLabel(voice: Pick<SpeechSynthesisVoice, 'name' | 'lang'>): string {
  return `${voice.name} (${voice.lang})`;
}

/** Cancellation and interruption are how speech is stopped; anything else is worth a line in the log. */
export function isQuietSpeechError(error: string | undefined): boolean {
  return error === 'canceled' || error === 'interrupted';
}
