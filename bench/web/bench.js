// The browser build beside the desktop's release build, in one run:
//   - a battle frame of the frame benchmark scene (all ten skills at level 11
//     in their super form) with 100 and with 10,000 enemies: bladewave-sim
//     --enemies natively, the page's ?bench=frame mode in headless Chromium
//     (the battle alone, as the simulator times it; then with its draw list
//     built and with the frame drawn by WebGL, to tell the battle's cost
//     from the drawing's);
//   - the time from opening the address to the login screen, on loopback;
//   - the bytes a first visit downloads, as the server sends them (gzip).
// Medians of the repetitions. Run by bench/web/run.sh, which builds first.
//   node bench/web/bench.js [--reps N] [--frames100 F] [--frames10k F] [--json FILE] [--no-draw]
"use strict";
const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
const { chromium } = require(path.join(root, "tests/web/node_modules/playwright-core"));

const opts = { reps: 5, frames100: 500, frames10k: 40, json: path.join(root, "build/web/bench.json"), draw: true };
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  const number = () => {
    const v = Number(process.argv[++i]);
    if (!Number.isInteger(v) || v < 1) throw new Error(`${a} needs a whole number above 0`);
    return v;
  };
  if (a === "--reps") opts.reps = number();
  else if (a === "--frames100") opts.frames100 = number();
  else if (a === "--frames10k") opts.frames10k = number();
  else if (a === "--json") opts.json = process.argv[++i];
  else if (a === "--no-draw") opts.draw = false;
  else throw new Error(`unknown argument "${a}"`);
}

const release = process.env.BW_RELEASE || path.join(root, "build/release");
const sim = path.join(release, "src/sim/bladewave-sim");
const frameBuild = path.join(release, "bench/web/bw_bench_frame_build");
const serverBin = process.env.BW_SERVER || path.join(release, "src/server/bladewave-server");
const site = process.env.BW_SITE || path.join(root, "build/web/site");
const chromiumBin = process.env.BW_CHROMIUM || "/usr/bin/chromium";
const serverConfigFile = path.join(root, "config/server.json");
const serverConfig = fs.readFileSync(serverConfigFile, "utf8");
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const WARM = 250;  // frames before the timing starts, as bladewave-sim plays them
const DRAWN_FRAMES = 20;  // frames timed when drawn by WebGL

for (const f of [sim, frameBuild, serverBin, path.join(site, "index.html")])
  if (!fs.existsSync(f)) throw new Error(`${f} is missing: build the release and web presets first (bench/web/run.sh does)`);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function startServer(db) {
  return new Promise((resolve, reject) => {
    const p = spawn(serverBin, ["--listen", "127.0.0.1:0", "--db", `sqlite:${db}`, "--web", site,
      "--tables", path.join(root, "assets/tables"), "--config", serverConfigFile, "--threads", "2"],
      { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    p.stdout.on("data", (d) => {
      out += d;
      const m = /listening on [^:]+:(\d+)/.exec(out);
      if (m) resolve({ p, port: Number(m[1]) });
    });
    p.stderr.on("data", () => {});
    p.on("exit", (code) => reject(new Error("the server ended: " + code)));
  });
}

function nativeFrame(enemies, frames) {
  const out = execFileSync(sim, ["--enemies", String(enemies), "--frames", String(frames), "--json"],
    { cwd: root, encoding: "utf8", maxBuffer: 1 << 20 });
  const line = JSON.parse(out.trim().split("\n").pop());
  return { meanMs: line.mean_ms, alive: line.alive };
}

// The desktop's frame with its draw list built (a headless backend attached).
function nativeBuilt(enemies, frames) {
  const out = execFileSync(frameBuild, ["--enemies", String(enemies), "--frames", String(frames), "--warm", String(WARM)],
    { cwd: root, encoding: "utf8" });
  return JSON.parse(out.trim().split("\n").pop()).mean_ms;
}

async function browserFrame(browser, base, enemies, frames, draw) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + "/?bench=frame");
  await page.waitForFunction(() => window.bladewave && (window.bladewave.ready || window.bladewave.error), null,
    { timeout: 60000 });
  const r = await page.evaluate((o) => window.bladewave.bench.run(o),
    { enemies, draw, warm: WARM, frames, serverConfig });
  await context.close();
  if (errors.length) throw new Error("the bench page failed: " + errors.join("; "));
  return r;
}

// One first visit: a fresh browser profile (nothing cached), the address
// opened, the time until the login scene's first frame is on the canvas, and
// every byte the network brought (headers included) by file.
async function firstVisit(browser, base) {
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    (function look() {
      const b = window.bladewave;
      if (b && b.ready && !window.loginShownAt) {
        const st = b.state();
        if (st && st.scene === "login") window.loginShownAt = performance.now();
      }
      if (!window.loginShownAt) requestAnimationFrame(look);
    })();
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  const urls = {}, bytes = {}, encoding = {};
  cdp.on("Network.responseReceived", (e) => {
    urls[e.requestId] = e.response.url;
    const h = e.response.headers || {};
    encoding[e.requestId] = h["content-encoding"] || h["Content-Encoding"] || "";
  });
  cdp.on("Network.loadingFinished", (e) => { bytes[e.requestId] = e.encodedDataLength; });
  await page.goto(base + "/");
  const at = await page.waitForFunction(() => window.loginShownAt, null, { timeout: 60000, polling: 100 });
  const ms = await at.jsonValue();
  // Whatever the login screen fetched in its first moments.
  await page.waitForTimeout(1500);
  const files = [];
  for (const id of Object.keys(bytes)) {
    const u = new URL(urls[id] || "about:blank");
    files.push({ file: u.pathname, bytes: bytes[id], encoding: encoding[id] });
  }
  await context.close();
  return { seconds: ms / 1000, files };
}

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "bw-web-bench-"));
  const server = await startServer(path.join(tmp, "accounts.db"));
  const base = `http://127.0.0.1:${server.port}`;
  const browser = await chromium.launch({ executablePath: chromiumBin,
    args: ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
  const out = { when: new Date().toISOString(), reps: opts.reps, chromium: browser.version(), cases: [] };
  try {
    const visits = [];
    for (let i = 0; i < opts.reps; ++i) visits.push(await firstVisit(browser, base));
    out.login = { seconds: median(visits.map((v) => v.seconds)), all: visits.map((v) => v.seconds) };
    out.download = { bytes: median(visits.map((v) => v.files.reduce((s, f) => s + f.bytes, 0))), files: visits[0].files };
    process.stderr.write(`first visit: ${out.login.all.map((s) => s.toFixed(2)).join(" ")} s\n`);

    for (const [enemies, frames] of [[100, opts.frames100], [10000, opts.frames10k]]) {
      const runs = { native: [], browser: [], nativeBuilt: [], built: [], drawn: [] };
      // Native and browser take turns, so a busy machine slows both alike.
      for (let i = 0; i < opts.reps; ++i) {
        runs.native.push(nativeFrame(enemies, frames).meanMs);
        runs.browser.push((await browserFrame(browser, base, enemies, frames, 0)).meanMs);
        if (opts.draw) {
          runs.nativeBuilt.push(nativeBuilt(enemies, frames));
          runs.built.push((await browserFrame(browser, base, enemies, frames, 1)).meanMs);
          // Drawing in software is slow: a few frames tell enough.
          runs.drawn.push((await browserFrame(browser, base, enemies, Math.min(frames, DRAWN_FRAMES), 2)).meanMs);
        }
        process.stderr.write(`${enemies} enemies, run ${i + 1}: native ${runs.native[i].toFixed(3)} ms, ` +
          `browser ${runs.browser[i].toFixed(3)} ms` +
          (opts.draw ? `, built: native ${runs.nativeBuilt[i].toFixed(3)} ms, browser ${runs.built[i].toFixed(3)} ms, drawn ${runs.drawn[i].toFixed(3)} ms` : "") + "\n");
      }
      const c = { enemies, frames, runs };
      for (const k of Object.keys(runs)) if (runs[k].length) c[k] = median(runs[k]);
      out.cases.push(c);
    }
  } finally {
    await browser.close();
    server.p.removeAllListeners("exit");
    server.p.kill("SIGTERM");
  }
  fs.mkdirSync(path.dirname(opts.json), { recursive: true });
  fs.writeFileSync(opts.json, JSON.stringify(out, null, 2));
  print(out);
}

function print(out) {
  const rows = [["", "native", "browser", "ratio", "goal", ""]];
  const goals = { 100: 2, 10000: 3 };
  for (const c of out.cases) {
    const ratio = c.browser / c.native;
    rows.push([`battle frame, ${c.enemies.toLocaleString("en")} enemies`, `${c.native.toFixed(3)} ms`,
      `${c.browser.toFixed(3)} ms`, `${ratio.toFixed(2)}x`, `<= ${goals[c.enemies]}x`,
      ratio <= goals[c.enemies] ? "met" : "MISSED"]);
    if (c.built !== undefined) {
      rows.push(["  + its draw list built (not drawn)", `${c.nativeBuilt.toFixed(3)} ms`, `${c.built.toFixed(3)} ms`,
        `${(c.built / c.nativeBuilt).toFixed(2)}x`, "", ""]);
      rows.push(["  + drawn by WebGL (SwiftShader)", "", `${c.drawn.toFixed(3)} ms`, "", "", ""]);
    }
  }
  rows.push(["open the address -> login screen", "", `${out.login.seconds.toFixed(2)} s`, "", "<= 3 s",
    out.login.seconds <= 3 ? "met" : "MISSED"]);
  const mb = out.download.bytes / 1e6;
  rows.push(["first visit download (compressed)", "", `${mb.toFixed(2)} MB`, "", "<= 12 MB", mb <= 12 ? "met" : "MISSED"]);
  const widths = rows[0].map((_, j) => Math.max(...rows.map((r) => r[j].length)));
  for (const r of rows) console.log(r.map((v, j) => (j === 0 ? v.padEnd(widths[j]) : v.padStart(widths[j]))).join("  "));
  console.log("\nthe first visit's largest files (bytes on the wire):");
  const files = [...out.download.files].sort((a, b) => b.bytes - a.bytes).slice(0, 6);
  for (const f of files)
    console.log(`  ${(f.bytes / 1e6).toFixed(3).padStart(7)} MB  ${f.file}${f.encoding ? "  (" + f.encoding + ")" : ""}`);
  console.log(`\nmedians of ${out.reps} runs; ${out.chromium}; written to ${path.relative(root, opts.json)}`);
}

main().catch((e) => {
  console.error("bench/web: " + (e && e.stack || e));
  process.exit(1);
});
