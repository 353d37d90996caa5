// The comments view (window `highlights`): the well's stored comments, newest first; each one's menu moves
// the dashboard's charts to it. The list is read once, when the window opens.
import {
  FloatingPortal,
  autoUpdate,
  flip,
  offset,
  shift,
  useClick,
  useDismiss,
  useFloating,
  useInteractions,
  useRole,
} from "@floating-ui/react";
import { useEffect, useRef, useState } from "react";
import { currentWindow, readWellComments } from "../host";
import { useWellStore } from "../frame/wellStore";
import {
  NO_COMMENTS,
  WAITING_TITLE,
  commentEntries,
  depthPhrase,
  listedTitle,
  localDateTime,
  type CommentEntry,
} from "./comments";
import { postGoToComment } from "./goTo";
import "./history.css";

const setTitle = (title: string) =>
  currentWindow()
    .setTitle(title)
    .catch((error: unknown) => console.error(`highlights: title: ${String(error)}`));

type Loaded = { state: "waiting" } | { state: "failed" } | { state: "listed"; entries: CommentEntry[] };

function CommentMenu({ entry }: { entry: CommentEntry }) {
  const [open, setOpen] = useState(false);
  const {
    refs: { setReference, setFloating },
    floatingStyles,
    context,
  } = useFloating({
    open,
    onOpenChange: setOpen,
    placement: "bottom-end",
    middleware: [offset(2), flip(), shift({ padding: 4 })],
    whileElementsMounted: autoUpdate,
  });
  const { getReferenceProps, getFloatingProps } = useInteractions([
    useClick(context),
    useDismiss(context),
    useRole(context, { role: "menu" }),
  ]);
  const time = entry.time;
  return (
    <>
      <button
        type="button"
        className="highlights-caret"
        ref={setReference}
        aria-label="Comment menu"
        {...getReferenceProps()}
      >
        ▼
      </button>
      {open && (
        <FloatingPortal>
          <div className="highlights-menu" ref={setFloating} style={floatingStyles} {...getFloatingProps()}>
            <button
              type="button"
              role="menuitem"
              className="highlights-menu-item"
              disabled={!time}
              onClick={() => {
                if (time) postGoToComment(time);
                setOpen(false);
              }}
            >
              Scroll to Comment
            </button>
          </div>
        </FloatingPortal>
      )}
    </>
  );
}

const CommentIcon = () => (
  <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
    <path d="M2 2.5h12v8.5H7l-3.5 3v-3H2z" fill="none" stroke="currentColor" strokeWidth="1.4" />
  </svg>
);

const ClockIcon = () => (
  <svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true">
    <circle cx="8" cy="8" r="6.3" fill="none" stroke="currentColor" strokeWidth="1.4" />
    <path d="M8 4.2V8l2.6 1.6" fill="none" stroke="currentColor" strokeWidth="1.4" />
  </svg>
);

function CommentRow({ entry }: { entry: CommentEntry }) {
  const depth = depthPhrase(entry.depth);
  return (
    <li className="highlights-entry" title="Scroll to this comment">
      <div className="highlights-line">
        <span className="highlights-icon" title="Comment">
          <CommentIcon />
        </span>
        {/* Rig text: a text node, never markup. */}
        <span className="highlights-text" style={entry.color ? { color: entry.color } : undefined}>
          {entry.text}
        </span>
        <CommentMenu entry={entry} />
      </div>
      <div className="highlights-when">
        <span className="highlights-icon" title="Comment Date/Time">
          <ClockIcon />
        </span>
        Added {entry.time ? localDateTime(entry.time) : ""}
        {depth && ` ${depth}`}
      </div>
    </li>
  );
}

export default function Highlights() {
  const [loaded, setLoaded] = useState<Loaded>({ state: "waiting" });
  const list = useRef<HTMLOListElement>(null);

  useEffect(() => {
    let live = true;
    void setTitle(WAITING_TITLE);
    readWellComments(useWellStore.getState().well_id).then(
      (records) => {
        if (!live) return;
        const entries = commentEntries(records);
        if (entries.length > 0) void setTitle(listedTitle(entries.length));
        setLoaded({ state: "listed", entries });
      },
      (error: unknown) => {
        console.error("Error sorting items:", error);
        if (live) setLoaded({ state: "failed" });
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const count = loaded.state === "listed" ? loaded.entries.length : 0;
  useEffect(() => {
    if (count === 0) return;
    // The list starts at its newest comment, also once the window has settled its layout.
    const timer = setTimeout(() => {
      if (list.current) list.current.scrollTop = 0;
    }, 1000);
    return () => clearTimeout(timer);
  }, [count]);

  return (
    <main className="highlights">
      <p className="highlights-header">
        Click on <span className="highlights-header-caret">▼</span> ...
      </p>
      {loaded.state === "listed" && loaded.entries.length === 0 && (
        <p className="highlights-empty">{NO_COMMENTS}</p>
      )}
      {loaded.state === "listed" && loaded.entries.length > 0 && (
        <ol className="highlights-list" ref={list}>
          {loaded.entries.map((entry) => (
            <CommentRow key={entry.key} entry={entry} />
          ))}
        </ol>
      )}
    </main>
  );
}
