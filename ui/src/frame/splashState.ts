// What the splash screen shows, one tick a second.
export const SPLASH_MESSAGES = [
  "Please wait...initializing application",
  "Initializing shared components...",
  "Reading preferences...",
  "Reading font list...",
  "Done sorting font list...",
  "Checking OS support...",
  "Checking universal compatibility...",
  "Getting RTM ready...",
  "Almost done...",
] as const;

export interface SplashState {
  messageIndex: number;
  percentage: number;
}

export const INITIAL_SPLASH: SplashState = { messageIndex: 0, percentage: 10 };

// Uniform integer in [low, high] from a source of numbers in [0, 1).
function pick(rand: () => number, low: number, high: number): number {
  const n = low + Math.floor(rand() * (high - low + 1));
  return Math.min(high, Math.max(low, n));
}

// Any message may come next; the percentage only ever grows.
export function nextSplashState(state: SplashState, rand: () => number = Math.random): SplashState {
  const p = pick(rand, 10, 100);
  const messageIndex = pick(rand, 0, SPLASH_MESSAGES.length - 1);
  return { messageIndex, percentage: Math.max(state.percentage, p) };
}

export function splashLine(state: SplashState): string {
  return `${SPLASH_MESSAGES[state.messageIndex]} ${state.percentage}%`;
}
