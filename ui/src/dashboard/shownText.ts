// Writing live values into the page in place. A record changes thirty-odd values ten times a second, so each
// write keeps what the engine already has: the text node stays (a new node is laid out from scratch), and an
// unchanged text or attribute is not written at all.
import { refitText } from "./fittedText";

/**
 * Sets an element's text, changing its one text node in place rather than replacing it, and fits it to the
 * element's box again where the element is fitted (fittedText.ts).
 */
export function setShownText(element: Element, text: string): void {
  const node = element.firstChild;
  if (node !== null && node === element.lastChild && node.nodeType === Node.TEXT_NODE) {
    if ((node as Text).data === text) return;
    (node as Text).data = text;
  } else if (element.textContent !== text) element.textContent = text;
  else return;
  refitText(element);
}

/** Sets an attribute only when it changes. */
export function setShownAttribute(element: Element, name: string, value: string): void {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}
