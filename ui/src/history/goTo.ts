// How the go-to and comments windows move the dashboard's charts: one message on the bus, which the chart
// panels of the dashboard window hear (goto_channel, goto_comment). The panels choose the window to show.
import { firstEndpoint } from "../host";

export const GO_TO_DATE_TIME = "go_to_date_time";
export const GO_TO_COMMENT = "go_to_comment";

/** The charts show the window from `when` onwards. */
export function postGoToDateTime(when: Date): void {
  firstEndpoint("goto_channel").postMessage({ action: GO_TO_DATE_TIME, data: when });
}

/** The charts show the window around the comment's instant `time`. */
export function postGoToComment(time: Date): void {
  firstEndpoint("goto_comment").postMessage({ action: GO_TO_COMMENT, data: time });
}
