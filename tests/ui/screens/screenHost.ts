import { act } from "@testing-library/react";
import { FakeTransport } from "../fakeTransport";

// Helpers over the fake process for the screen tests.
export function frames(host: FakeTransport, op: string, match: Record<string, unknown> = {}) {
  return host.sent.filter(
    (f) => f.op === op && Object.entries(match).every(([k, v]) => JSON.stringify(f[k]) === JSON.stringify(v)),
  );
}

export function only(host: FakeTransport, op: string, match: Record<string, unknown> = {}) {
  const found = frames(host, op, match);
  if (found.length !== 1)
    throw new Error(`expected one ${op} ${JSON.stringify(match)}, sent ${found.length}`);
  return found[0];
}

export async function answer(host: FakeTransport, frame: Record<string, unknown>, ok: unknown) {
  await act(async () => host.reply(frame.id, ok));
}

export async function refuse(host: FakeTransport, frame: Record<string, unknown>, error: string) {
  await act(async () => host.fail(frame.id, error));
}
