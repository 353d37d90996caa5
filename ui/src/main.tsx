document.getElementById("root")!.textContent = "farnook";
