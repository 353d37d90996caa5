// The block position gauge at the right edge: a vertical slider whose yellow thumb carries the block
// position as an integer, two bars above it of height (100 - percentage) %, and a small drill string hanging below
// it, animated while the bit rotates or weight is on the bit.
import { useRef } from "react";
import { useLiveStatusStore } from "../liveStatusStore";
import { STEP_MS, useSteppedMotion } from "../steppedMotion";
import { gaugeFill, toNumber } from "../liveStatus";
import { useLiveValue } from "./hooks";
import "./liveStatus.css";

// The drill string: a kelly/top-drive sub, four repeated pipe segments and the bit. Drawn, not loaded.
const STRING_SEGMENTS = [0, 1, 2, 3]
  .map(
    (i) =>
      `<g transform="translate(0 ${8 + i * 24})"><rect x="8" y="0" width="4" height="20" fill="#c0c0c0"/>` +
      `<rect x="7" y="20" width="6" height="4" fill="#7a7a7a"/>` +
      `<line x1="8" y1="4" x2="12" y2="10" stroke="#555" stroke-width="1"/></g>`,
  )
  .join("");
const STRING_SVG =
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 120" width="20" height="120">` +
  `<rect x="7" y="0" width="6" height="8" fill="#9a9a9a"/>${STRING_SEGMENTS}` +
  `<polygon points="6,104 14,104 12,114 10,118 8,114" fill="#d4a017"/></svg>`;
const STRING_STYLE = { backgroundImage: `url("data:image/svg+xml,${encodeURIComponent(STRING_SVG)}")` };

/**
 * The drill string, drawn as the background of its box: the jiggle moves the background, which only repaints
 * the box. Moving the box itself (a transform) would have every layer of the page worked out again.
 */
function DrillString({ moving }: { moving: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  useSteppedMotion(ref, "bounce", 2 * STEP_MS, moving);
  return (
    <div
      ref={ref}
      className={`ls-string${moving ? " ls-string-moving" : ""}`}
      style={STRING_STYLE}
      aria-hidden="true"
      data-moving={moving ? "true" : "false"}
    />
  );
}

export function BlockPositionGauge() {
  const thumb = useLiveStatusStore((s) => s.blockThumb);
  const percentage = useLiveStatusStore((s) => s.blockPercentage);
  const rotating = useLiveStatusStore((s) => s.rotating);
  const weightOnBit = useLiveValue("weight_on_bit");
  const moving = rotating || toNumber(weightOnBit) > 0;
  const fill = gaugeFill(percentage);
  const above = `${100 - fill}%`;
  return (
    <div
      className="ls-gauge"
      role="slider"
      aria-orientation="vertical"
      aria-label="Block Position"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percentage}
      aria-readonly="true"
      data-readout="block_position_gauge"
      data-percentage={percentage}
    >
      <div className="ls-gauge-track">
        <div className="ls-gauge-bar ls-gauge-bar-left" style={{ height: above }} />
        <div className="ls-gauge-bar ls-gauge-bar-right" style={{ height: above }} />
        <div className="ls-gauge-block" style={{ top: `calc((100% - 42px) * ${(100 - fill) / 100})` }}>
          <div className="ls-gauge-thumb" data-readout="block_thumb">
            {thumb}
          </div>
          <DrillString moving={moving} />
        </div>
      </div>
    </div>
  );
}

export default BlockPositionGauge;
