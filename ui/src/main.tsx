import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { announcePageStart, currentLabel, installConsoleForwarding } from "./host";
import { installPageRules } from "./frame/pageRules";
import { Router } from "./frame/Router";
import "./styles.css";

installPageRules();
installConsoleForwarding();
// A reloaded page starts afresh: the process ends what the previous page of this window left running.
announcePageStart();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Router label={currentLabel()} />
  </StrictMode>,
);
