// The live benchmark (bench/live) weighs what the readouts cost by running the same page without them: with
// this key set in local storage before the dashboard opens, the readouts' places hold empty boxes of their
// size. Nothing else reads or sets it.
const WITHOUT_READOUTS_KEY = "farnook.bench.withoutReadouts";

export function readoutsLeftOut(): boolean {
  try {
    return window.localStorage.getItem(WITHOUT_READOUTS_KEY) === "1";
  } catch {
    return false;
  }
}
