// Dials and tanks share the right column's height with the well information and the notices. Rather than
// running under the bottom bar on a short screen (1366 × 768), the grid picks the number of columns that
// gives each drawing the largest square that fits the room it has.
import { useLayoutEffect, useState, type CSSProperties, type RefObject } from "react";

export interface GridFit {
  columns: number;
  /** Side of each drawing, in CSS pixels. */
  size: number;
}

export interface GridShape {
  /** Height of a cell's labels above and below the drawing, and its padding. */
  chrome: number;
  /** Width a cell adds around its drawing (padding, border). */
  sideChrome: number;
  gap: number;
  /** The largest drawing worth showing; more room leaves space around it. */
  maxSize: number;
  /** The fewest columns (two, as the column is laid out on a large screen). */
  minColumns: number;
}

/** The column count (minColumns … count) whose drawings are largest in width × height; ties go to fewer columns. */
export function fitGrid(width: number, height: number, count: number, shape: GridShape): GridFit {
  const { chrome, sideChrome, gap, maxSize, minColumns } = shape;
  const floor = Math.min(minColumns, Math.max(1, count));
  let best: GridFit = { columns: floor, size: 0 };
  if (!(width > 0) || !(height > 0) || count <= 0) return best;
  for (let columns = floor; columns <= count; columns++) {
    const rows = Math.ceil(count / columns);
    const byWidth = (width - gap * (columns - 1)) / columns - sideChrome;
    const byHeight = (height - gap * (rows - 1)) / rows - chrome;
    const size = Math.floor(Math.min(maxSize, byWidth, byHeight));
    if (size > best.size) best = { columns, size };
  }
  return best;
}

/**
 * Follows the size of the grid element behind `ref` and returns the style that lays its `count` cells out
 * by `fitGrid` (the columns, and `--drawing-size` for the drawings) and the drawings' side, 0 until known.
 * Until the element has a size (or where nothing lays out, as in tests) the cells take the column's width in
 * `minColumns` columns.
 */
export function useFittedGrid(
  ref: RefObject<HTMLElement | null>,
  count: number,
  shape: GridShape,
): { style: CSSProperties; size: number } {
  const [box, setBox] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return undefined;
    const measure = () => {
      const width = element.clientWidth;
      const height = element.clientHeight;
      setBox((old) => (old.width === width && old.height === height ? old : { width, height }));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  const fit = fitGrid(box.width, box.height, count, shape);
  const style: CSSProperties & Record<string, string> = {
    gridTemplateColumns: `repeat(${fit.columns}, minmax(0, 1fr))`,
  };
  if (fit.size > 0) style["--drawing-size"] = `${fit.size}px`;
  return { style, size: fit.size };
}
