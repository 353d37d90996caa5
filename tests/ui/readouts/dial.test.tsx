import { afterEach, describe, expect, it } from "vitest";
import { Profiler } from "react";
import { act, cleanup, render } from "@testing-library/react";
import { Dial, needlePoints } from "../../../ui/src/readouts/Dial";
import { needleAngle } from "../../../ui/src/readouts/gaugeRules";
import { useLiveRecordStore, type WellRecord } from "../../../ui/src/readouts/liveRecord";

describe("the dial's needle", () => {
  afterEach(() => {
    cleanup();
    useLiveRecordStore.setState({ record: null });
  });

  it("stands at each record's value as soon as it is shown, without a render, and nothing is left to move", () => {
    useLiveRecordStore.setState({ record: { f: 0.1 } });
    let renders = 0;
    const fractionOf = (r: WellRecord | null) => Number(r?.f ?? 0);
    const { container } = render(
      <Profiler id="dial" onRender={() => renders++}>
        <Dial fractionOf={fractionOf} max={100} id="t" />
      </Profiler>,
    );
    const needle = container.querySelector(".dial-needle") as SVGPolygonElement;
    // The angle the tip (the corner furthest from the centre, 200/200) points at, in degrees 0 … 360.
    const angle = () => {
      const corners = (needle.getAttribute("points") ?? "").split(" ").map((p) => p.split(",").map(Number));
      const [x, y] = corners.reduce((far, c) =>
        Math.hypot(c[0] - 200, c[1] - 200) > Math.hypot(far[0] - 200, far[1] - 200) ? c : far,
      );
      return ((Math.atan2(y - 200, x - 200) * 180) / Math.PI + 360) % 360;
    };
    const expected = (f: number) => needleAngle(f) % 360;
    expect(angle()).toBeCloseTo(expected(0.1), 0);
    for (const f of [0.7, 0.2, 1, 0]) {
      act(() => useLiveRecordStore.setState({ record: { f } }));
      expect(angle()).toBeCloseTo(expected(f), 0);
      expect(needle.getAttribute("points")).toBe(needlePoints(f));
      expect(container.querySelector(".dial")?.getAttribute("data-fraction")).toBe(String(f));
    }
    expect(renders).toBe(1);
  });
});
