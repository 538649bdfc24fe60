// The browser build's side of scripts/crossbuild: each battle of the cases
// played by the page's bot (?autoplay=1&chapter=N&seed=S&profile=P, the
// battle as bladewave-sim plays it) in Debian's Chromium, served by a real
// bladewave-server; writes each battle's result line and per-frame hashes.
//   node tests/web/crossbuild.js --cases CASES.json --out RESULTS.json
// BW_SERVER and BW_SITE as for the browser tests; BW_PAGES battles at once (3).
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
const serverBin = process.env.BW_SERVER || path.join(root, "build/dev/src/server/bladewave-server");
const site = process.env.BW_SITE || path.join(root, "build/web/site");
const chromiumBin = process.env.BW_CHROMIUM || "/usr/bin/chromium";
const pages = Number(process.env.BW_PAGES || 3);

function arg(name) {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error("crossbuild.js needs " + name);
  return process.argv[i + 1];
}

function startServer(tmp) {
  return new Promise((resolve, reject) => {
    const p = spawn(serverBin, ["--listen", "127.0.0.1:0", "--db", `sqlite:${path.join(tmp, "accounts.db")}`, "--web", site,
      "--tables", path.join(root, "assets/tables"), "--config", path.join(root, "config/server.json"), "--threads", "2"],
      { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    p.stdout.on("data", (d) => {
      out += d;
      const m = /listening on [^:]+:(\d+)/.exec(out);
      if (m) resolve({ p, port: Number(m[1]) });
    });
    p.stderr.on("data", (d) => fs.appendFileSync(path.join(tmp, "server.log"), d));
    p.on("exit", (code) => reject(new Error("the server ended: " + code)));
  });
}

async function play(browser, base, c) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  const started = Date.now();
  try {
    await page.goto(`${base}/?autoplay=1&chapter=${c.chapter}&seed=${c.seed}` + (c.profile === "fresh" ? "" : `&profile=${c.profile}`));
    await page.waitForFunction(() => { const b = window.bladewave.battle && window.bladewave.battle(); return (b && b.over) || window.bladewave.error; },
      null, { timeout: 900000, polling: 500 });
    const b = await page.evaluate(() => window.bladewave.battle());
    if (!b || !b.over) throw new Error("the page failed: " + lines.slice(-5).join(" | "));
    return { ...c, result: b.result, trace: b.trace, browserSeconds: (Date.now() - started) / 1000 };
  } catch (e) {
    return { ...c, error: String(e), log: lines.slice(-10) };
  } finally {
    await context.close();
  }
}

(async () => {
  const cases = JSON.parse(fs.readFileSync(arg("--cases"), "utf8"));
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "bw-crossbuild-"));
  const server = await startServer(tmp);
  const browser = await chromium.launch({ executablePath: chromiumBin,
    args: ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
  const base = `http://127.0.0.1:${server.port}`;
  const results = new Array(cases.length);
  let next = 0;
  async function worker() {
    while (next < cases.length) {
      const i = next++;
      results[i] = await play(browser, base, cases[i]);
      const r = results[i];
      console.error(`web: chapter ${r.chapter} seed ${r.seed} ${r.profile}: ` +
        (r.result ? `${r.result.result} ${r.result.hash} in ${r.browserSeconds} s` : r.error));
    }
  }
  try {
    await Promise.all(Array.from({ length: Math.max(1, pages) }, worker));
  } finally {
    await browser.close();
    server.p.removeAllListeners("exit");
    server.p.kill("SIGTERM");
  }
  fs.writeFileSync(arg("--out"), JSON.stringify(results));
  process.exit(results.every((r) => r.result) ? 0 : 1);
})().catch((e) => { console.error(e); process.exit(1); });
