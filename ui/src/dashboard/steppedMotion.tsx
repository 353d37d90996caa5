// The dashboard's small moving marks (pulsing active-pit marks and notices, the jiggling drill string, the
// zone dot) run on one slow clock instead of CSS animations. A CSS animation makes the compositor draw
// every frame for as long as it runs: on a watching screen with nothing else changing that was a fifth of
// a core. Stepped a few times a second the marks look the same at their size and cost a few small
// composited frames a second.
import { useEffect, useRef, type HTMLAttributes, type RefObject } from "react";

/** How often the marks change. */
export const STEP_MS = 250;

export type MotionKind = "pulse" | "bounce";

interface Mover {
  element: HTMLElement | SVGElement;
  kind: MotionKind;
  periodMs: number;
  lowOpacity: number;
}

const movers = new Set<Mover>();
let timer: ReturnType<typeof setInterval> | undefined;

/** Opacity of a pulse at time t: 1 at the start of each period, lowOpacity half-way (a cosine). */
export function pulseOpacity(t: number, periodMs: number, lowOpacity: number): number {
  const phase = (t % periodMs) / periodMs;
  const depth = (1 - Math.cos(2 * Math.PI * phase)) / 2;
  return Math.round((1 - (1 - lowOpacity) * depth) * 100) / 100;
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
    const transform = `translateY(${bounceOffset(t, mover.periodMs)}px)`;
    if (style.transform !== transform) style.transform = transform;
  }
}

function tick(): void {
  const t = performance.now();
  for (const mover of movers) apply(mover, t);
}

function add(mover: Mover): () => void {
  movers.add(mover);
  apply(mover, performance.now());
  timer ??= setInterval(tick, STEP_MS);
  return () => {
    movers.delete(mover);
    mover.element.style.opacity = "";
    mover.element.style.transform = "";
    if (movers.size === 0 && timer !== undefined) {
      clearInterval(timer);
      timer = undefined;
    }
  };
}

/**
 * Moves the element behind `ref` while `active` holds: a pulse of its opacity (down to `lowOpacity`
 * half-way through each period) or a small bounce. Stops, and leaves the element as it was, when
 * `active` turns false or the element goes.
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
