// The twelve-card grid of live values at the left of the main row; cards 11 and 12 follow the show/hide line.
import { useRef } from "react";
import { useChartConfigStore } from "../charts/chartConfigStore";
import { useRoomAboveBottomBar } from "../dashboard/shell/roomAboveBottomBar";
import type { ColorBoxField } from "./colorBoxStore";
import { ReadoutCard } from "./ReadoutCard";
import "./readouts.css";

const WORDS = ["One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "10", "11", "12"];

/** The twelve cards: chart configuration field of the parameter and colour box field, in order. */
export const GRID_CARDS = WORDS.map((word, i) => ({
  number: i + 1,
  keyField: `manyCardFor${word}`,
  colorField: `manyCard${i + 1}ColorBox` as ColorBoxField,
}));

// Between the column's end and the bottom bar, as between the column and the bar above it.
const ROOM_KEPT_FREE = 4;

export const SHOW_TWO_MORE = "+ Show 2 more parameters";
export const HIDE_LAST_TWO = "- Hide last 2 parameters";

export function CardGrid() {
  const showTwoMore = useChartConfigStore((s) => s.showTwoMoreCards === true);
  const cards = showTwoMore ? GRID_CARDS : GRID_CARDS.slice(0, 10);
  // No taller than the room above the bottom bar: on a short screen (1366 × 768) the cards give up height
  // (readouts.css) rather than the last ones and the show/hide line running under the bar.
  const ref = useRef<HTMLDivElement>(null);
  const room = useRoomAboveBottomBar(ref, 0, Infinity, undefined);
  return (
    <div
      className="shell-cards card-column"
      data-readouts="cards"
      ref={ref}
      style={room === undefined ? undefined : { maxHeight: room - ROOM_KEPT_FREE }}
    >
      {cards.map((card) => (
        <ReadoutCard
          key={card.number}
          kind="grid"
          keyField={card.keyField}
          colorField={card.colorField}
          name={`card ${card.number}`}
        />
      ))}
      <div className="card-toggle-bar">
        <button
          type="button"
          className="card-toggle"
          onClick={() => useChartConfigStore.getState().setShowTwoMoreCards(!showTwoMore)}
        >
          {showTwoMore ? HIDE_LAST_TWO : SHOW_TWO_MORE}
        </button>
      </div>
    </div>
  );
}
