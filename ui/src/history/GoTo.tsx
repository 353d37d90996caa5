// The go-to screen (window `goto`): pick a date and time, and the dashboard's charts move there. The window
// stays open for further jumps.
import { useState } from "react";
import DatePicker from "react-datepicker";
import "react-datepicker/dist/react-datepicker.css";
import { postGoToDateTime } from "./goTo";
import "./history.css";

export default function GoTo() {
  const [chosen, setChosen] = useState<Date | null>(() => new Date());
  return (
    <main className="goto">
      <label className="goto-label" htmlFor="goto-when">
        Date and time
      </label>
      <DatePicker
        id="goto-when"
        className="goto-field"
        calendarClassName="goto-calendar"
        selected={chosen}
        onChange={(value: Date | null) => setChosen(value)}
        showTimeSelect
        timeIntervals={30}
        timeFormat="HH:mm"
        timeCaption="time"
        dateFormat="MMMM d, yyyy h:mm aa"
        popperPlacement="bottom-start"
        autoComplete="off"
      />
      <button
        type="button"
        className="goto-button"
        disabled={!chosen}
        onClick={() => {
          if (chosen) postGoToDateTime(chosen);
        }}
      >
        Scroll to Date/Time...
      </button>
    </main>
  );
}
