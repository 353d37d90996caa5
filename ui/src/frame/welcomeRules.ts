// What the welcome screen decides, apart from drawing: network choice, the saved identity, the client
// identifier.

import { networkLabel } from "../feed/networks";

export { networkFields } from "../feed/networks";

export const APP_VERSION = "2.0.0";

// The welcome screen's choices, in its own order; the realtime network is offered by the dashboard only.
export const NETWORK_CHOICES = [
  "Sembrin",
  "Pelmar",
  "Drovath",
  "Kelstraven",
  "Eclipse",
  "Mosquitto",
  "Vantore #1",
  "Vantore #2",
].map((value) => ({ value, label: networkLabel(value) }));

// The selector shows the stored network when it is one of its choices, else its first entry (the stored
// values stay untouched until the viewer picks one).
export function shownNetwork(stored: string): string {
  return NETWORK_CHOICES.some((c) => c.value === stored) ? stored : NETWORK_CHOICES[0].value;
}

export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isEmailAddress(address: string): boolean {
  return EMAIL_PATTERN.test(address.toLowerCase());
}

export interface Identity {
  full_name: string;
  email_address: string;
  transmission_id: string;
}

export interface SaveOutcome {
  prompts: string[];
  // null: nothing is stored and the form stays open
  store: Identity | null;
}

// An empty input keeps the stored value; values are stored as typed.
export function saveConfiguration(typed: Identity, stored: Identity): SaveOutcome {
  const pick = (field: keyof Identity) => (typed[field] === "" ? stored[field] : typed[field]);
  const result: Identity = {
    full_name: pick("full_name"),
    email_address: pick("email_address"),
    transmission_id: pick("transmission_id"),
  };
  const prompts: string[] = [];
  if (result.email_address === "") prompts.push("Please provide an email address");
  if (result.transmission_id === "") prompts.push("Please enter the Rig Transmission ID");
  return { prompts, store: isEmailAddress(result.email_address) ? result : null };
}

export const CLIENT_ID_PATTERN = /^farnook_[0-9a-f]{8}$/;

export function newClientIdentifier(
  randomBytes: (bytes: Uint8Array<ArrayBuffer>) => void = (b) => crypto.getRandomValues(b),
) {
  const bytes = new Uint8Array(4);
  randomBytes(bytes);
  return `farnook_${Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("")}`;
}

// Answers the identifier to use, making one when none is stored yet.
export function ensureClientIdentifier(store: {
  getState(): { unique_client_identifier: string; setUniqueClientIdentifier: (v: unknown) => void };
}): string {
  const state = store.getState();
  if (state.unique_client_identifier !== "") return state.unique_client_identifier;
  const id = newClientIdentifier();
  state.setUniqueClientIdentifier(id);
  return id;
}

// The well info service's address on the logger computer. The stored address is used only when it is a
// plain host name or IP address: anything else (a path, user info, a port) could send the request elsewhere.
export function wellInfoUrl(loggerIp: string): string | null {
  const ip = loggerIp.trim();
  if (/^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$/.test(ip)) return `https://${ip}:5001/getwellinfo`;
  // IPv6: two colons at least, bracketed or not.
  const v6 =
    /^(?:\[([0-9A-Fa-f.]*:[0-9A-Fa-f.]*:[0-9A-Fa-f:.]*)\]|([0-9A-Fa-f.]*:[0-9A-Fa-f.]*:[0-9A-Fa-f:.]*))$/.exec(
      ip,
    );
  return v6 ? `https://[${v6[1] ?? v6[2]}]:5001/getwellinfo` : null;
}

// The well info service's answer, when it names a well.
export function wellIdFromAnswer(body: string): string | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null) return null;
  const { success, data } = parsed as { success?: unknown; data?: unknown };
  if (success !== true || typeof data !== "object" || data === null) return null;
  const id = (data as { well_id?: unknown }).well_id;
  return typeof id === "string" || typeof id === "number" ? String(id) : null;
}
