// A circular dial drawn in SVG on a 400 × 400 surface scaled to its box: a black face, a black-white-black
// ring, nine graduations with labels from 0 to the maximum over 270°, and a red needle. The face is drawn once
// per maximum; a new value only turns the needle (a transform, no layout), stepping by 0.01 of the sweep over
// about 250 ms, and a value that comes during a move starts the next move from where the needle is.
import { memo, useEffect, useRef } from "react";
import { needleAngle, scaleLabels } from "./gaugeRules";

const SIZE = 400;
const C = SIZE / 2;
const RING = SIZE * 0.05;
const EDGE = C - RING; // the dial edge, inside the ring
const MOVE_MS = 250;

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

// One animation frame callback moves every needle that is on its way, however many dials are shown.
const moving = new Set<(now: number) => boolean>();
let frameRequested = false;
function animate(now: number): void {
  frameRequested = false;
  for (const step of [...moving]) if (!step(now)) moving.delete(step);
  if (moving.size > 0) requestFrame();
}
function requestFrame(): void {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(animate);
}

export function Dial({ fraction, max, id }: DialProps) {
  const needle = useRef<SVGGElement>(null);
  const drawn = useRef(0);

  useEffect(() => {
    const node = needle.current;
    if (!node) return;
    const from = drawn.current;
    const to = fraction;
    const place = (f: number) => {
      drawn.current = f;
      node.setAttribute("transform", `rotate(${needleAngle(f)} ${C} ${C})`);
    };
    if (from === to || typeof requestAnimationFrame !== "function") {
      place(to);
      return;
    }
    let start: number | null = null;
    const step = (now: number) => {
      start ??= now;
      const progress = Math.min(1, (now - start) / MOVE_MS);
      // Whole hundredths of the sweep, as the needle is read.
      place(Math.round((from + (to - from) * progress) * 100) / 100);
      return progress < 1;
    };
    moving.add(step);
    requestFrame();
    // A new value (or the dial going away) ends this move where the needle is.
    return () => void moving.delete(step);
  }, [fraction]);

  return (
    <svg className="dial" viewBox={`0 0 ${SIZE} ${SIZE}`} role="img" data-fraction={fraction}>
      <DialFace max={max} gradientId={`dial-ring-${id}`} />
      <g ref={needle} transform={`rotate(${needleAngle(0)} ${C} ${C})`}>
        <polygon points={`${C},${C - 8} ${C + EDGE - 6},${C} ${C},${C + 8}`} fill="red" />
      </g>
      <circle cx={C} cy={C} r={8} fill="red" />
    </svg>
  );
}
