/*
 * Keeps the console's style sheet and browser script as raw string literals, so both are part of
 * the program and need no files at run time. Each function returns a view of a literal, which has
 * static storage, so the view stays valid however long a caller holds it. The two texts are tied
 * to each other by class names: the script marks its chart lines s0, s1 and s2 and its latency
 * figures key0, key1 and key2, and the style sheet gives them their colours. The script also finds
 * its boxes by element id, so the page that carries the charts must use the same ids.
 */
#include "server/console/console_assets.h"

namespace server::console {

// The text runs up to the closing )CSS", so quotes and brackets inside it need no escaping, but
// that sequence itself must not appear in a rule. Colours used in several places are variables on
// :root; the chart colours are written out twice, once as a stroke for s0 to s2 and once as a text
// colour for key0 to key2, and each pair must stay equal for the p50, p95 and p99 legend to match
// its line. Plot polylines have no fill and take their stroke only from the s classes, so a fourth
// line in a chart would be invisible without an s3 rule.
std::string_view ConsoleCss() {
  return R"CSS(
:root { --ink: #1d2330; --muted: #667085; --line: #e4e7ec; --bg: #f6f7f9; --card: #fff;
  --accent: #2f6fed; --good: #16803c; --bad: #c4321c; --warn: #a15c00; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.45 system-ui, -apple-system, "Segoe UI", "Noto Sans",
  "WenQuanYi Micro Hei", sans-serif; color: var(--ink); background: var(--bg); }
header { display: flex; align-items: center; gap: 18px; padding: 10px 24px; background: #18202f;
  color: #fff; flex-wrap: wrap; }
header a { color: #c9d4ea; text-decoration: none; }
header a:hover, header a.on { color: #fff; }
header .brand { font-weight: 700; color: #fff; font-size: 16px; margin-right: 8px; }
header nav { display: flex; gap: 14px; }
header nav a.on { border-bottom: 2px solid #7aa2ff; padding-bottom: 2px; }
header .who { margin-left: auto; color: #c9d4ea; }
header .langs a.on { font-weight: 700; }
button.link { background: none; border: 0; color: #c9d4ea; padding: 0; cursor: pointer; font: inherit; }
button.link:hover { color: #fff; }
main { max-width: 1200px; margin: 0 auto; padding: 20px 24px 48px; }
h1 { font-size: 22px; margin: 4px 0 16px; }
h2 { font-size: 15px; margin: 22px 0 8px; color: #344054; }
.card h2 { margin-top: 0; }
table { width: 100%; border-collapse: collapse; background: var(--card); border: 1px solid var(--line);
  border-radius: 8px; overflow: hidden; }
th, td { text-align: left; padding: 9px 12px; border-bottom: 1px solid var(--line); vertical-align: top; }
th { background: #f0f2f5; font-weight: 600; color: #475467; font-size: 13px; }
tr:last-child td { border-bottom: 0; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
code { background: #f0f2f5; padding: 1px 5px; border-radius: 4px; font-size: 13px; }
small { color: var(--muted); }
input, select { font: inherit; padding: 6px 8px; border: 1px solid #cfd4dc; border-radius: 6px;
  background: #fff; }
button { font: inherit; padding: 6px 14px; border-radius: 6px; border: 1px solid var(--accent);
  background: var(--accent); color: #fff; cursor: pointer; }
button.ok { background: var(--good); border-color: var(--good); }
button.danger { background: var(--bad); border-color: var(--bad); }
form.inline { display: inline-flex; gap: 6px; align-items: center; margin: 2px 6px 2px 0; }
form.refuse input { width: 190px; }
.filters { display: flex; gap: 14px; align-items: flex-end; margin-bottom: 16px; flex-wrap: wrap; }
label { display: flex; flex-direction: column; gap: 4px; font-size: 12px; color: #475467; }
.card { background: var(--card); border: 1px solid var(--line); border-radius: 8px; padding: 16px 18px; }
.cards { display: grid; grid-template-columns: repeat(auto-fit, minmax(340px, 1fr)); gap: 16px; }
.card form { display: flex; gap: 8px; flex-wrap: wrap; margin-bottom: 14px; }
.card form input { flex: 1; min-width: 120px; }
.signin { max-width: 360px; display: flex; flex-direction: column; gap: 12px; }
.signin button { align-self: flex-start; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: 6px 18px; margin: 0; }
dt { color: var(--muted); }
dd { margin: 0; font-weight: 600; }
.good { color: var(--good); }
.bad { color: var(--bad); }
.notice { padding: 10px 14px; border-radius: 6px; margin: 0 0 16px; border: 1px solid; }
.notice.ok { background: #ecfdf3; border-color: #abefc6; color: #05603a; }
.notice.warn { background: #fffaeb; border-color: #fedf89; color: #93370d; }
.badge { display: inline-block; padding: 1px 8px; border-radius: 10px; font-size: 12px;
  background: #eef2f6; color: #344054; }
.badge.approved { background: #dcfae6; color: #067647; }
.badge.refused { background: #fee4e2; color: #b42318; }
.badge.review { background: #fef0c7; color: #93370d; }
.risk { margin: 0 0 6px; font-size: 12px; color: var(--warn); max-width: 420px; }
img.qr { margin-top: 6px; width: 72px; height: 72px; object-fit: contain; border: 1px solid var(--line);
  border-radius: 4px; background: #fff; }
.empty { color: var(--muted); }
.pager { color: var(--muted); }
.charts { display: grid; grid-template-columns: repeat(auto-fit, minmax(480px, 1fr)); gap: 16px; }
svg.plot { width: 100%; height: 180px; background: #fbfcfe; border: 1px solid var(--line); border-radius: 6px; }
svg.plot polyline { fill: none; stroke-width: 2; vector-effect: non-scaling-stroke; }
svg.plot .grid { stroke: #e4e7ec; stroke-width: 1; vector-effect: non-scaling-stroke; }
svg.plot text { font-size: 11px; fill: #667085; }
.latest { margin: 8px 0 0; color: #475467; font-variant-numeric: tabular-nums; }
.s0 { stroke: #2f6fed; } .s1 { stroke: #f79009; } .s2 { stroke: #c4321c; }
.key0 { color: #2f6fed; } .key1 { color: #f79009; } .key2 { color: #c4321c; }
)CSS";
}

// The counters are running totals, so the first answer only fills the table and each later one is
// charted as its difference from the one before; buckets must therefore keep their order. Bucket
// counts are cumulative and a negative bound marks the open last bucket. With 50 requests up to
// 0.01 s and 100 up to 0.05 s, p95 wants the 95th: 45/50 of the way from 0.01 to 0.05, or 46 ms.
// Without new requests the percentiles fall back to the totals. The next poll is timed after the
// last one ends, failed or not, so polls don't overlap.
std::string_view ConsoleScript() {
  return R"JS(
// The figures page: asks for the counters every few seconds and draws the last samples as
// line charts in the page's SVG boxes. Other pages have no charts and nothing runs there.
(function () {
  "use strict";
  var box = document.getElementById("charts");
  if (!box) return;
  var refresh = parseInt(box.getAttribute("data-refresh"), 10) || 2000;
  var keep = 60, prev = null, series = { rps: [[]], latency: [[], [], []], errors: [[]],
    store_time: [[]] };
  var NS = "http://www.w3.org/2000/svg";

  function percentile(buckets, count, q) {
    if (count <= 0) return 0;
    var want = q * count, lower = 0, below = 0;
    for (var i = 0; i < buckets.length; i++) {
      var le = buckets[i][0], n = buckets[i][1];
      if (le < 0) return lower * 1000;
      if (n >= want) {
        var share = n > below ? (want - below) / (n - below) : 1;
        return (lower + (le - lower) * share) * 1000;
      }
      lower = le; below = n;
    }
    return lower * 1000;
  }

  function draw(key, lines, unit) {
    var svg = document.getElementById("chart-" + key);
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var max = 0;
    lines.forEach(function (l) { l.forEach(function (v) { if (v > max) max = v; }); });
    max = max > 0 ? max * 1.15 : 1;
    for (var g = 1; g < 4; g++) {
      var y = 200 - g * 50, line = document.createElementNS(NS, "line");
      line.setAttribute("x1", 0); line.setAttribute("x2", 600);
      line.setAttribute("y1", y); line.setAttribute("y2", y);
      line.setAttribute("class", "grid"); svg.appendChild(line);
    }
    var label = document.createElementNS(NS, "text");
    label.setAttribute("x", 4); label.setAttribute("y", 12);
    label.textContent = max.toFixed(max < 10 ? 2 : 0) + " " + unit;
    svg.appendChild(label);
    lines.forEach(function (l, i) {
      if (l.length < 1) return;
      var pts = l.map(function (v, j) {
        var x = l.length > 1 ? (j / (keep - 1)) * 600 : 0;
        return x.toFixed(1) + "," + (200 - (v / max) * 190).toFixed(1);
      });
      if (pts.length === 1) pts.push("6," + pts[0].split(",")[1]);
      var p = document.createElementNS(NS, "polyline");
      p.setAttribute("points", pts.join(" "));
      p.setAttribute("class", "s" + i);
      svg.appendChild(p);
    });
    svg.setAttribute("data-points", lines[0].length);
  }

  function push(key, values) {
    values.forEach(function (v, i) {
      series[key][i].push(v);
      if (series[key][i].length > keep) series[key][i].shift();
    });
  }

  function errorsOf(f) {
    var n = 0;
    f.requests.forEach(function (r) {
      if (parseInt(r.status, 10) >= 400 || (r.code !== "" && r.code !== "1")) n += r.n;
    });
    return n;
  }

  function table(f) {
    var body = document.querySelector("#codes tbody");
    while (body.firstChild) body.removeChild(body.firstChild);
    f.requests.slice().sort(function (a, b) { return b.n - a.n; }).forEach(function (r) {
      var tr = document.createElement("tr");
      [r.path, r.status, r.code, r.n].forEach(function (v) {
        var td = document.createElement("td"); td.textContent = v; tr.appendChild(td);
      });
      body.appendChild(tr);
    });
  }

  function sample(f) {
    if (prev) {
      var dt = Math.max((f.time_ms - prev.time_ms) / 1000, 0.001);
      var dn = f.count - prev.count;
      var delta = f.buckets.map(function (b, i) { return [b[0], b[1] - prev.buckets[i][1]]; });
      var p = dn > 0 ? [0.5, 0.95, 0.99].map(function (q) { return percentile(delta, dn, q); })
                     : [0.5, 0.95, 0.99].map(function (q) { return percentile(f.buckets, f.count, q); });
      var dtx = f.store_transactions - prev.store_transactions;
      var st = dtx > 0 ? (f.store_seconds - prev.store_seconds) * 1000 / dtx : 0;
      push("rps", [dn / dt]);
      push("latency", p);
      push("errors", [(errorsOf(f) - errorsOf(prev)) / dt]);
      push("store_time", [st]);
      document.getElementById("latest-rps").textContent = (dn / dt).toFixed(2) + " /s";
      document.getElementById("latest-latency").innerHTML =
        "<span class=key0>p50 " + p[0].toFixed(2) + "</span> · <span class=key1>p95 " +
        p[1].toFixed(2) + "</span> · <span class=key2>p99 " + p[2].toFixed(2) + "</span> ms";
      document.getElementById("latest-errors").textContent =
        ((errorsOf(f) - errorsOf(prev)) / dt).toFixed(2) + " /s";
      document.getElementById("latest-store_time").textContent = st.toFixed(3) + " ms";
      draw("rps", series.rps, "/s");
      draw("latency", series.latency, "ms");
      draw("errors", series.errors, "/s");
      draw("store_time", series.store_time, "ms");
    }
    table(f);
    prev = f;
  }

  function poll() {
    fetch("/figures.json", { credentials: "same-origin", cache: "no-store" })
      .then(function (r) { if (!r.ok) throw new Error(r.status); return r.json(); })
      .then(sample)
      .catch(function () {})
      .then(function () { setTimeout(poll, refresh); });
  }
  poll();
})();
)JS";
}

}  // namespace server::console
