// A circular dial drawn in SVG on a 400 × 400 surface scaled to its box: a black face, a black-white-black
// ring, nine graduations with labels from 0 to the maximum over 270°, and a red needle. The face is drawn once
// per maximum; a new value only turns the needle.
import { memo, type CSSProperties } from "react";
import { needleAngle, scaleLabels } from "./gaugeRules";
import { useLiveRecordShown, type WellRecord } from "./liveRecord";

const SIZE = 400;
const C = SIZE / 2;
const RING = SIZE * 0.05;
const EDGE = C - RING; // the dial edge, inside the ring

const polar = (deg: number, r: number) => {
  const a = (deg * Math.PI) / 180;
  return [C + r * Math.cos(a), C + r * Math.sin(a)] as const;
};

// Digit widths of Arial in ems, for placing labels before any text is laid out.
const charWidth = (c: string) => (c === "." ? 0.278 : c === "-" ? 0.333 : 0.556);
const labelWidth = (label: string, size: number) => [...label].reduce((w, c) => w + charWidth(c), 0) * size;

// Inside the graduations, with a little room to spare.
const LABEL_ROOM = EDGE - 26;

// A small dial (readouts.css) shows every other label, this many units high: about 14 px on a 110 px dial.
const SMALL_DIAL_LABEL = 52;
const FACE_STYLE = { "--small-label": `${SMALL_DIAL_LABEL}px` } as CSSProperties;

/**
 * Where a label of a small dial is drawn, as a shift from its place on a large one: as far out as its box
 * stays inside the graduations (the box's reach along the label's direction).
 */
function smallDialShift(label: string, deg: number, at: readonly [number, number]) {
  const a = (deg * Math.PI) / 180;
  const reach =
    Math.abs(Math.cos(a)) * (labelWidth(label, SMALL_DIAL_LABEL) / 2) +
    Math.abs(Math.sin(a)) * (SMALL_DIAL_LABEL * 0.4);
  const [x, y] = polar(deg, LABEL_ROOM - reach);
  return { x: x - at[0], y: y - at[1] };
}

const DialFace = memo(function DialFace({ max, gradientId }: { max: number; gradientId: string }) {
  const labels = scaleLabels(max);
  // Long labels (18.75, 131.25) would touch their neighbours at the full 32 units.
  const labelSize = Math.max(...labels.map((l) => l.length)) > 4 ? 28 : 32;
  return (
    <g style={FACE_STYLE}>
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
        const at = polar(deg, EDGE - 58);
        const shift = smallDialShift(label, deg, at);
        const style = { "--small-x": `${shift.x.toFixed(1)}px`, "--small-y": `${shift.y.toFixed(1)}px` };
        return (
          <g key={n}>
            <line x1={x1} y1={y1} x2={x2} y2={y2} stroke="#ffffff" strokeWidth={4} />
            <text
              className={n % 2 === 0 ? "dial-label" : "dial-label dial-label-minor"}
              style={style as CSSProperties}
              x={at[0]}
              y={at[1]}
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
  /** where a record (null before the first) puts the needle, 0 … 1 of the sweep */
  fractionOf: (record: WellRecord | null) => number;
  max: number;
  /** unique within the page (the ring's gradient) */
  id: string;
}

function showNeedle(dial: HTMLDivElement, fraction: number): void {
  const text = String(fraction);
  if (dial.dataset.fraction === text) return;
  dial.dataset.fraction = text;
  const needle = dial.querySelector<SVGSVGElement>(".dial-needle");
  if (needle) needle.style.transform = `rotate(${needleAngle(fraction)}deg)`;
}

export function Dial({ fractionOf, max, id }: DialProps) {
  // The needle goes straight to each value, in the frame that shows the record, without a render. A glide
  // costs frames of its own: a CSS transition has the compositor draw the whole window on every frame of it
  // (six dials' worth each record: at one record a second most of what a watching screen cost), and even a
  // glide in a few set steps doubled the frames a watching screen draws.
  const ref = useLiveRecordShown<HTMLDivElement>((dial, record) => showNeedle(dial, fractionOf(record)));
  return (
    <div className="dial" ref={ref}>
      <svg className="dial-face" viewBox={`0 0 ${SIZE} ${SIZE}`} role="img">
        <DialFace max={max} gradientId={`dial-ring-${id}`} />
      </svg>
      {/* The needle is a layer of its own: turning it repaints nothing. */}
      <svg className="dial-needle" viewBox={`0 0 ${SIZE} ${SIZE}`} aria-hidden="true">
        <polygon points={`${C},${C - 8} ${C + EDGE - 6},${C} ${C},${C + 8}`} fill="red" />
        <circle cx={C} cy={C} r={8} fill="red" />
      </svg>
    </div>
  );
}
