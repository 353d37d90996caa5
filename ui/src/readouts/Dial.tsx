// A circular dial drawn in SVG on a 400 × 400 surface scaled to its box: a black face, a black-white-black
// ring, nine graduations with labels from 0 to the maximum over 270°, and a red needle. The face is drawn once
// per maximum; a new value only turns the needle.
import { memo } from "react";
import { needleAngle, scaleLabels } from "./gaugeRules";
import { useLiveRecordShown, useLiveRecordStore, type WellRecord } from "./liveRecord";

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

/**
 * Where a label of a small dial is drawn: as far out as its box stays inside the graduations (the box's reach
 * along the label's direction).
 */
function smallDialPlace(label: string, deg: number) {
  const a = (deg * Math.PI) / 180;
  const reach =
    Math.abs(Math.cos(a)) * (labelWidth(label, SMALL_DIAL_LABEL) / 2) +
    Math.abs(Math.sin(a)) * (SMALL_DIAL_LABEL * 0.4);
  return polar(deg, LABEL_ROOM - reach);
}

const DialFace = memo(function DialFace({ max, gradientId }: { max: number; gradientId: string }) {
  const labels = scaleLabels(max);
  // Long labels (18.75, 131.25) would touch their neighbours at the full 32 units.
  const labelSize = Math.max(...labels.map((l) => l.length)) > 4 ? 28 : 32;
  // Each label is drawn twice, for a large and a small dial, and the style sheet shows one: moving one label
  // by a transform would split the drawing into pieces, and the needle drawn after them would then have the
  // engine work out the page's layers again with each value.
  const text = (label: string, [x, y]: readonly [number, number], className: string, size: number) => (
    <text
      className={className}
      x={x}
      y={y}
      fill="#ffffff"
      fontFamily="Arial, Helvetica, sans-serif"
      fontSize={size}
      textAnchor="middle"
      dominantBaseline="central"
    >
      {label}
    </text>
  );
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
        return (
          <g key={n}>
            <line x1={x1} y1={y1} x2={x2} y2={y2} stroke="#ffffff" strokeWidth={4} />
            {text(label, polar(deg, EDGE - 58), "dial-label", labelSize)}
            {n % 2 === 0
              ? text(label, smallDialPlace(label, deg), "dial-label-small", SMALL_DIAL_LABEL)
              : null}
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

// The needle at 0° (pointing right), turned about the centre for each value.
const NEEDLE: ReadonlyArray<readonly [number, number]> = [
  [0, -8],
  [EDGE - 6, 0],
  [0, 8],
];

/** The needle's corners at a share of the sweep, as an SVG `points` list. */
export function needlePoints(fraction: number): string {
  const a = (needleAngle(fraction) * Math.PI) / 180;
  const [cos, sin] = [Math.cos(a), Math.sin(a)];
  return NEEDLE.map(
    ([x, y]) => `${(C + x * cos - y * sin).toFixed(1)},${(C + x * sin + y * cos).toFixed(1)}`,
  ).join(" ");
}

function showNeedle(dial: HTMLDivElement, fraction: number): void {
  const text = String(fraction);
  if (dial.dataset.fraction === text) return;
  dial.dataset.fraction = text;
  dial.querySelector(".dial-needle")?.setAttribute("points", needlePoints(fraction));
}

export function Dial({ fractionOf, max, id }: DialProps) {
  // The needle goes straight to each value, in the frame that shows the record, without a render. A glide
  // costs frames of its own: a CSS transition has the compositor draw the whole window on every frame of it
  // (six dials' worth each record: at one record a second most of what a watching screen cost), and even a
  // glide in a few set steps doubled the frames a watching screen draws.
  const ref = useLiveRecordShown<HTMLDivElement>((dial, record) => showNeedle(dial, fractionOf(record)));
  // The first drawing has its needle already: a shape without corners until an effect gives them was
  // sometimes left out of the window's drawing by the desktop's engine.
  const first = fractionOf(useLiveRecordStore.getState().record);
  return (
    <div className="dial" ref={ref} data-fraction={String(first)}>
      <svg className="dial-face" viewBox={`0 0 ${SIZE} ${SIZE}`} role="img">
        <DialFace max={max} gradientId={`dial-ring-${id}`} />
        {/* The needle is drawn in the face, whose ring fills the whole drawing, by new corners for each value:
            only its own pixels are drawn again. Turning it by a transform, even on a layer of its own, had the
            engine work out the page's layers again with every value. */}
        <polygon className="dial-needle" points={needlePoints(first)} fill="red" />
        <circle cx={C} cy={C} r={8} fill="red" />
      </svg>
    </div>
  );
}
