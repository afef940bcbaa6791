// The page around the game: the progress bar while the game's data downloads, the player's
// data folder on IndexedDB, and an automation script named by the address (?script=PATH, a
// file of this site only).
(function () {
  "use strict";
  var params = new URLSearchParams(location.search);
  var status = document.getElementById("status");
  var fill = document.getElementById("fill");
  var loading = document.getElementById("loading");

  // emscripten reports "Downloading data... (done/total)" while the preloaded data arrives.
  // The page shows the name and the share downloaded only: its words would not be in the
  // player's language before the game's texts have arrived.
  function setStatus(text) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
    if (!m) return;
    var share = Math.min(100, Math.round(100 * Number(m[1]) / Number(m[2])));
    fill.style.width = share + "%";
    status.textContent = "Velotrix " + share + "%";
  }

  // One write of /data to IndexedDB at a time; a write asked for meanwhile runs after it.
  var flushing = false;
  var flushAgain = false;
  function flushData() {
    if (flushing) {
      flushAgain = true;
      return;
    }
    flushing = true;
    Module.FS.syncfs(false, function (err) {
      if (err) console.warn("velotrix: cannot store the player's data", err);
      flushing = false;
      if (flushAgain) {
        flushAgain = false;
        flushData();
      }
    });
  }

  // A page being closed or hidden writes its data at once (a write in flight may be cut off).
  window.addEventListener("pagehide", function () { if (Module.FS) flushData(); });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden" && Module.FS) flushData();
  });

  function mountData() {
    var FS = Module.FS;
    FS.mkdir("/data");
    FS.mount(FS.filesystems.IDBFS, {}, "/data");
    Module.addRunDependency("vx-data");
    FS.syncfs(true, function (err) {
      if (err) console.warn("velotrix: cannot read the player's stored data", err);
      Module.removeRunDependency("vx-data");
    });
  }

  function fetchScript() {
    var name = params.get("script");
    if (!name) return;
    var url = new URL(name, location.href);
    if (url.origin !== location.origin) {
      console.error("velotrix: scripts come from this site only, not " + url.origin);
      return;
    }
    Module.addRunDependency("vx-script");
    fetch(url.href)
      .then(function (r) {
        if (!r.ok) throw new Error("HTTP " + r.status);
        return r.text();
      })
      .then(function (text) { Module.FS.writeFile("/script.txt", text); })
      .catch(function (e) { console.error("velotrix: cannot load the script " + url.href, e); })
      .finally(function () { Module.removeRunDependency("vx-script"); });
  }

  // Browsers start sound only in answer to the player. SDL resumes its audio context on the
  // first touchstart, mousedown or keydown, but a touchstart does not count as such on
  // phones, and SDL keeps the taps from turning into mouse events: every tap, click or key
  // tries again until the context runs.
  var audioEvents = ["pointerdown", "pointerup", "touchend", "mousedown", "click", "keydown"];
  function resumeAudio() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return; // the game has not opened its audio yet
    if (ctx.state === "running") {
      audioEvents.forEach(function (e) { window.removeEventListener(e, resumeAudio, true); });
      return;
    }
    ctx.resume().then(resumeAudio, function () {});
  }
  audioEvents.forEach(function (e) { window.addEventListener(e, resumeAudio, true); });

  window.Module = {
    canvas: document.getElementById("canvas"),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    setStatus: setStatus,
    preRun: [mountData, fetchScript],
    vxFlushData: flushData,
    vxScriptResult: null,
    onGameStarted: function () { loading.style.display = "none"; },
    startedAt: performance.now(),
  };
  window.addEventListener("error", function (e) {
    status.textContent = "Error: " + e.message;
    loading.style.display = "";
    if (e.error && e.error.stack) console.error("velotrix: " + e.error.stack);
  });
})();
