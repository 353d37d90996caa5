// The four card changers of the header row (Three to Six, left to right): single cards on a white face.
import type { ColorBoxField } from "./colorBoxStore";
import { ReadoutCard } from "./ReadoutCard";
import "./readouts.css";

export const CARD_CHANGERS = ["Three", "Four", "Five", "Six"].map((word) => ({
  word,
  keyField: `currentCardFor${word}`,
  colorField: `cardChanger${word}ColorBox` as ColorBoxField,
}));

export function CardChangers() {
  return (
    <div className="shell-card-changers card-changers" data-readouts="card-changers">
      {CARD_CHANGERS.map((c) => (
        <ReadoutCard
          key={c.word}
          kind="changer"
          keyField={c.keyField}
          colorField={c.colorField}
          name={`card changer ${c.word}`}
        />
      ))}
    </div>
  );
}
