import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { Dial } from "../../../ui/src/readouts/Dial";
import { needleAngle } from "../../../ui/src/readouts/gaugeRules";

describe("the dial's needle", () => {
  afterEach(cleanup);

  it("stands at each value as soon as it is shown, with nothing left to move later", () => {
    const { container, rerender } = render(<Dial fraction={0.1} max={100} id="t" />);
    const needle = container.querySelector(".dial-needle") as SVGSVGElement;
    const angle = () => Number(/rotate\((.+)deg\)/.exec(needle.style.transform)?.[1]);
    expect(angle()).toBeCloseTo(needleAngle(0.1));
    for (const fraction of [0.7, 0.2, 1, 0]) {
      rerender(<Dial fraction={fraction} max={100} id="t" />);
      expect(angle()).toBeCloseTo(needleAngle(fraction));
    }
  });
});
