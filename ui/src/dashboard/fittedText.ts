// Live values shrink to fit their box instead of ending in "…": a number cut short reads as another number.
// The box does not clip either: text of changing width inside a clip has the engine work out the page's
// layers again on every frame that changes it (bench/README.md), and the values change ten times a second.
//
// The value's font size is `calc(nominal * var(--fit, 1))` in its style sheet; this sets `--fit`. The text is
// measured on a canvas in the element's own font, and the box's width and font size are read when the box
// changes size (a ResizeObserver, after layout), so fitting a new text never makes the page lay itself out.
import { useLayoutEffect, type RefObject } from "react";

/** Below this share of its size a value keeps its size and reaches past its box. */
const SMALLEST_FIT = 0.5;
/** Room kept free: the canvas and the page may shape a text a little differently. */
const SPARE = 0.96;
const MEASURE_PX = 100;

interface Fit {
  /** the box's width in ems of the value's size without fitting; 0 until measured */
  roomEm: number;
  /** the canvas's font at the measuring size */
  font: string;
  fit: number;
}

const fits = new WeakMap<HTMLElement, Fit>();
let observer: ResizeObserver | null = null;
let canvas: CanvasRenderingContext2D | null | undefined;

function textEm(font: string, text: string): number {
  if (canvas === undefined) canvas = document.createElement("canvas").getContext("2d");
  if (!canvas) return 0;
  if (canvas.font !== font) canvas.font = font;
  return canvas.measureText(text).width / MEASURE_PX;
}

function apply(element: HTMLElement, fit: Fit): void {
  if (!(fit.roomEm > 0)) return;
  const em = textEm(fit.font, element.textContent ?? "");
  const wanted = em <= fit.roomEm * SPARE ? 1 : (fit.roomEm * SPARE) / em;
  // In steps of 2 %, so a value that changes by a digit's width does not move the size back and forth.
  const next = wanted >= 1 ? 1 : Math.max(SMALLEST_FIT, Math.floor(wanted * 50) / 50);
  if (next === fit.fit) return;
  fit.fit = next;
  if (next === 1) element.style.removeProperty("--fit");
  else element.style.setProperty("--fit", String(next));
}

function measured(entries: ResizeObserverEntry[]): void {
  for (const entry of entries) {
    const element = entry.target as HTMLElement;
    const fit = fits.get(element);
    if (!fit) continue;
    const style = getComputedStyle(element);
    const size = parseFloat(style.fontSize) / fit.fit;
    fit.roomEm = size > 0 ? parseFloat(style.width) / size : 0;
    fit.font = `${style.fontWeight} ${MEASURE_PX}px ${style.fontFamily}`;
    apply(element, fit);
  }
}

/** Fits the element's text to its box from now on, and again whenever the box changes size. */
export function fitTextToBox(element: HTMLElement): () => void {
  // Without a layout engine (tests in a document without one) the text stays at its size.
  if (typeof ResizeObserver === "undefined") return () => {};
  observer ??= new ResizeObserver(measured);
  fits.set(element, { roomEm: 0, font: "", fit: 1 });
  observer.observe(element);
  return () => {
    observer?.unobserve(element);
    fits.delete(element);
  };
}

/** Fits the element's text again after it changed (nothing for an element not fitted). */
export function refitText(element: Element): void {
  const fit = fits.get(element as HTMLElement);
  if (fit) apply(element as HTMLElement, fit);
}

/**
 * Fits the text of the element `ref` points at to its box: for a value rendered by React (`text` is what it
 * renders); values written in place by `setShownText` pass nothing and are fitted as they are written.
 */
export function useFittedText(ref: RefObject<HTMLElement | null>, text?: string): void {
  useLayoutEffect(() => (ref.current ? fitTextToBox(ref.current) : undefined), [ref]);
  useLayoutEffect(() => {
    if (ref.current && text !== undefined) refitText(ref.current);
  }, [ref, text]);
}
