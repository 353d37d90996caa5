document.getElementById("desktop")!.textContent = "desktop";
