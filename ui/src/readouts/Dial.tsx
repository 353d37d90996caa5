// A circular dial drawn in SVG on a 400 × 400 surface scaled to its box: a black face, a black-white-black
// ring, nine graduations with labels from 0 to the maximum over 270°, and a red needle. The face is drawn once
// per maximum; a new value only turns the needle, over 250 ms (readouts.css).
import { memo, useLayoutEffect, useRef } from "react";
import { needleAngle, scaleLabels } from "./gaugeRules";

const SIZE = 400;
const C = SIZE / 2;
const RING = SIZE * 0.05;
const EDGE = C - RING; // the dial edge, inside the ring

const polar = (deg: number, r: number) => {
  const a = (deg * Math.PI) / 180;
  return [C + r * Math.cos(a), C + r * Math.sin(a)] as const;
};

const DialFace = memo(function DialFace({ max, gradientId }: { max: number; gradientId: string }) {
  const labels = scaleLabels(max);
  // Long labels (18.75, 131.25) would touch their neighbours at the full 32 units.
  const labelSize = Math.max(...labels.map((l) => l.length)) > 4 ? 28 : 32;
  return (
    <g>
      <defs>
        <radialGradient id={gradientId}>
          <stop offset="88%" stopColor="#000000" />
          <stop offset="94%" stopColor="#ffffff" />
          <stop offset="100%" stopColor="#000000" />
        </radialGradient>
      </defs>
      <circle cx={C} cy={C} r={C} fill={`url(#${gradientId})`} />
      <circle cx={C} cy={C} r={EDGE} fill="#000000" />
      {labels.map((label, n) => {
        const deg = needleAngle(n / 8);
        const [x1, y1] = polar(deg, EDGE);
        const [x2, y2] = polar(deg, EDGE - 20);
        const [tx, ty] = polar(deg, EDGE - 58);
        return (
          <g key={n}>
            <line x1={x1} y1={y1} x2={x2} y2={y2} stroke="#ffffff" strokeWidth={4} />
            <text
              x={tx}
              y={ty}
              fill="#ffffff"
              fontFamily="Arial, Helvetica, sans-serif"
              fontSize={labelSize}
              textAnchor="middle"
              dominantBaseline="central"
            >
              {label}
            </text>
          </g>
        );
      })}
    </g>
  );
});

export interface DialProps {
  /** the needle's target, 0 … 1 of the sweep */
  fraction: number;
  max: number;
  /** unique within the page (the ring's gradient) */
  id: string;
}

/** Values closer together than a move takes put the needle straight at the newest one. */
export const NEEDLE_MOVE_MS = 250;

export function Dial({ fraction, max, id }: DialProps) {
  // At ten records a second every move would be cut short by the next: starting a transition per record
  // cost the page about as much as all the dials' other work, for a sweep nobody sees. The needle then
  // steps to each value, as smoothly at that rate; at the usual one a second it turns over 250 ms. Set
  // before the frame's style is worked out, so it applies to this very change of angle.
  const needle = useRef<SVGSVGElement>(null);
  const lastMove = useRef(Number.NEGATIVE_INFINITY);
  useLayoutEffect(() => {
    const now = performance.now();
    if (needle.current)
      needle.current.style.transition = now - lastMove.current >= NEEDLE_MOVE_MS ? "" : "none";
    lastMove.current = now;
  }, [fraction]);
  return (
    <div className="dial" data-fraction={fraction}>
      <svg className="dial-face" viewBox={`0 0 ${SIZE} ${SIZE}`} role="img">
        <DialFace max={max} gradientId={`dial-ring-${id}`} />
      </svg>
      {/* The needle is a layer of its own, turned by a CSS transition: the compositor moves it, so a new
          value repaints nothing and costs the page no work per frame; a value during a move starts from
          where the needle is. */}
      <svg
        ref={needle}
        className="dial-needle"
        viewBox={`0 0 ${SIZE} ${SIZE}`}
        aria-hidden="true"
        style={{ transform: `rotate(${needleAngle(fraction)}deg)` }}
      >
        <polygon points={`${C},${C - 8} ${C + EDGE - 6},${C} ${C},${C + 8}`} fill="red" />
        <circle cx={C} cy={C} r={8} fill="red" />
      </svg>
    </div>
  );
}
