// The twelve-card grid of live values at the left of the main row; cards 11 and 12 follow the show/hide line.
import { useChartConfigStore } from "../charts/chartConfigStore";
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

export const SHOW_TWO_MORE = "+ Show 2 more parameters";
export const HIDE_LAST_TWO = "- Hide last 2 parameters";

export function CardGrid() {
  const showTwoMore = useChartConfigStore((s) => s.showTwoMoreCards === true);
  const cards = showTwoMore ? GRID_CARDS : GRID_CARDS.slice(0, 10);
  return (
    <div className="shell-cards card-column" data-readouts="cards">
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
