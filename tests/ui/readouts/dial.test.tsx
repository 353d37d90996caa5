import { afterEach, describe, expect, it } from "vitest";
import { Profiler } from "react";
import { act, cleanup, render } from "@testing-library/react";
import { Dial } from "../../../ui/src/readouts/Dial";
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
    const needle = container.querySelector(".dial-needle") as SVGSVGElement;
    const angle = () => Number(/rotate\((.+)deg\)/.exec(needle.style.transform)?.[1]);
    expect(angle()).toBeCloseTo(needleAngle(0.1));
    for (const f of [0.7, 0.2, 1, 0]) {
      act(() => useLiveRecordStore.setState({ record: { f } }));
      expect(angle()).toBeCloseTo(needleAngle(f));
      expect(container.querySelector(".dial")?.getAttribute("data-fraction")).toBe(String(f));
    }
    expect(renders).toBe(1);
  });
});
