// The dashboard's small moving marks (pulsing active-pit marks and notices, the jiggling drill string, the
// zone dot) run on one slow clock instead of CSS animations. A CSS animation makes the compositor draw
// every frame for as long as it runs: on a watching screen with nothing else changing that was a fifth of
// a core. Stepped twice a second the marks still read as pulsing and jiggling, and cost two small frames a
// second (each frame of this page costs a few ms of the main thread, the compositor and the display).
// The clock beats on multiples of STEP_MS of the page's clock, and the page's other slow changes (the
// "Updated" words) wait for a beat too: changes that land together share one frame.
import { useEffect, useRef, type HTMLAttributes, type RefObject } from "react";

/** How often the marks change. */
export const STEP_MS = 500;

/**
 * A pulse stays just below full opacity: an opacity that only moves between values below 1 on its own
 * layer goes straight to the compositor, where one that reaches 1 has the whole page's layers worked out
 * again (a few ms a step on the dashboard).
 */
export const PULSE_TOP_OPACITY = 0.99;

/** The wait from `now` to the first beat of the clock at least `delayMs` away. */
export function nextBeatDelay(delayMs: number, now = performance.now()): number {
  return Math.ceil((now + Math.max(0, delayMs)) / STEP_MS) * STEP_MS - now;
}

export type MotionKind = "pulse" | "bounce";

interface Mover {
  element: HTMLElement | SVGElement;
  kind: MotionKind;
  periodMs: number;
  lowOpacity: number;
}

const movers = new Set<Mover>();
let timer: ReturnType<typeof setTimeout> | undefined;

/** Opacity of a pulse at time t: the top at the start of each period, lowOpacity half-way (a cosine). */
export function pulseOpacity(t: number, periodMs: number, lowOpacity: number): number {
  const phase = (t % periodMs) / periodMs;
  const depth = (1 - Math.cos(2 * Math.PI * phase)) / 2;
  const opacity = Math.round((1 - (1 - lowOpacity) * depth) * 100) / 100;
  return Math.min(PULSE_TOP_OPACITY, opacity);
}

/** Offset of a bounce at time t: down by `px` in the second half of each period. */
export function bounceOffset(t: number, periodMs: number, px = 2): number {
  return (t % periodMs) / periodMs < 0.5 ? 0 : px;
}

function apply(mover: Mover, t: number): void {
  const style = mover.element.style;
  if (mover.kind === "pulse") {
    const opacity = String(pulseOpacity(t, mover.periodMs, mover.lowOpacity));
    if (style.opacity !== opacity) style.opacity = opacity;
  } else {
    // The background moves, not the element: a repaint of the element alone, where a transform would have
    // the whole page's layers worked out again.
    const position = `center ${bounceOffset(t, mover.periodMs)}px`;
    if (style.backgroundPosition !== position) style.backgroundPosition = position;
  }
}

// Work waiting for a beat: the beat's time, and what to do then.
interface BeatTask {
  beat: number;
  run: () => void;
}
const waiting = new Set<BeatTask>();

// One timer, to the next beat the marks or the waiting work need; none when nothing needs one. Every change
// due at a beat then runs in the same task, so the page draws them in one frame. A timer already set for that
// beat stays (work that waits for a beat is cancelled and asked for again with every live record).
let timerBeat = Number.NaN;
function wakeAtNextBeat(): void {
  const now = performance.now();
  let at = movers.size > 0 ? Math.round(now + nextBeatDelay(1, now)) : Number.POSITIVE_INFINITY;
  for (const task of waiting) at = Math.min(at, task.beat);
  if (timer !== undefined && at === timerBeat) return;
  if (timer !== undefined) clearTimeout(timer);
  timer = undefined;
  timerBeat = at;
  if (at === Number.POSITIVE_INFINITY) return;
  timer = setTimeout(tick, Math.max(0, at - now));
}

function tick(): void {
  timer = undefined;
  // On the beat: a timer that fires a little late still shows the beat's step and runs its work.
  const beat = Math.round(performance.now() / STEP_MS) * STEP_MS;
  for (const task of [...waiting])
    if (task.beat <= beat) {
      waiting.delete(task);
      try {
        task.run();
      } catch (error) {
        console.error("a change due at a beat failed:", error);
      }
    }
  for (const mover of movers) apply(mover, beat);
  wakeAtNextBeat();
}

/**
 * Runs `run` on the first beat of the page's slow clock at least `delayMs` from now, in the same task as the
 * marks' step and everything else due then. Gives a function that cancels it.
 */
export function atBeat(run: () => void, delayMs: number): () => void {
  const now = performance.now();
  const task = { beat: Math.round(now + nextBeatDelay(delayMs, now)), run };
  waiting.add(task);
  wakeAtNextBeat();
  return () => {
    if (waiting.delete(task)) wakeAtNextBeat();
  };
}

function add(mover: Mover): () => void {
  movers.add(mover);
  apply(mover, performance.now());
  wakeAtNextBeat();
  return () => {
    movers.delete(mover);
    mover.element.style.opacity = "";
    mover.element.style.backgroundPosition = "";
    wakeAtNextBeat();
  };
}

/**
 * Moves the element behind `ref` while `active` holds: a pulse of its opacity (down to `lowOpacity`
 * half-way through each period) or a small bounce of its background. Stops, and leaves the element as it
 * was, when `active` turns false or the element goes.
 */
export function useSteppedMotion(
  ref: RefObject<HTMLElement | SVGElement | null>,
  kind: MotionKind,
  periodMs: number,
  active = true,
  lowOpacity = 0.4,
): void {
  useEffect(() => {
    const element = ref.current;
    if (!active || !element) return undefined;
    return add({ element, kind, periodMs, lowOpacity });
  }, [ref, kind, periodMs, active, lowOpacity]);
}

/** A span that pulses while it is shown, in place of a CSS animation. */
export function PulsingSpan({
  periodMs,
  lowOpacity = 0.4,
  ...rest
}: HTMLAttributes<HTMLSpanElement> & { periodMs: number; lowOpacity?: number }) {
  const ref = useRef<HTMLSpanElement>(null);
  useSteppedMotion(ref, "pulse", periodMs, true, lowOpacity);
  return <span ref={ref} {...rest} />;
}

/** How many elements the clock moves now (for tests). */
export function movingCount(): number {
  return movers.size;
}
