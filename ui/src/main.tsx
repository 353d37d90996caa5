import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { currentLabel, installConsoleForwarding } from "./host";
import { installPageRules } from "./frame/pageRules";
import { Router } from "./frame/Router";
import "./styles.css";

installPageRules();
installConsoleForwarding();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Router label={currentLabel()} />
  </StrictMode>,
);
