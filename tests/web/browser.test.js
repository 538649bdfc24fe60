// The browser build in Debian's Chromium (headless, phone-sized, touch)
// against a real bladewave-server on a fresh SQLite file.
//   BW_SERVER=build/dev/src/server/bladewave-server BW_SITE=build/web/site node --test tests/web
// Screenshots land in BW_SHOTS (default build/web/shots).
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
const serverBin = process.env.BW_SERVER || path.join(root, "build/dev/src/server/bladewave-server");
const site = process.env.BW_SITE || path.join(root, "build/web/site");
const shots = process.env.BW_SHOTS || path.join(root, "build/web/shots");
const chromiumBin = process.env.BW_CHROMIUM || "/usr/bin/chromium";
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "bw-web-"));
const db = path.join(tmp, "accounts.db");
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

let server = null, port = 0, browser = null, base = "";
const results = {};
const LOGIN_BUTTON = "Canvas/Panel/LoginButton";

function startServer(atPort) {
  return new Promise((resolve, reject) => {
    const p = spawn(serverBin, ["--listen", `127.0.0.1:${atPort}`, "--db", `sqlite:${db}`, "--web", site,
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
function stopServer() {
  return new Promise((resolve) => { server.p.once("exit", resolve); server.p.removeAllListeners("exit"); server.p.once("exit", resolve); server.p.kill("SIGTERM"); });
}
function sql(query) {
  return execFileSync("sqlite3", ["-json", db, query], { encoding: "utf8" }).trim() || "[]";
}
async function open(context, address = "/") {
  const page = await context.newPage();
  page.consoleLines = [];
  page.on("console", (m) => page.consoleLines.push(m.text()));
  page.on("pageerror", (e) => page.consoleLines.push("pageerror: " + e.message));
  await page.goto(base + address);
  return page;
}
const state = (page) => page.evaluate(() => window.bladewave.state());
async function waitScene(page, scene, seconds = 30) {
  await page.waitForFunction((s) => { const st = window.bladewave.state(); return st && st.scene === s; }, scene,
    { timeout: seconds * 1000 });
}
async function waitShown(page, object, seconds = 20) {
  await page.waitForFunction((o) => window.bladewave.where(o) !== null, object, { timeout: seconds * 1000 });
}
async function tap(page, object) {
  await waitShown(page, object);
  const at = await page.evaluate((o) => window.bladewave.where(o), object);
  await page.touchscreen.tap(at.x, at.y);
  await page.waitForTimeout(300);
}
async function shot(page, name) {
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, name + ".png") });
}

before(async () => {
  server = await startServer(0);
  port = server.port;
  base = `http://127.0.0.1:${port}`;
  browser = await chromium.launch({ executablePath: chromiumBin,
    args: ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=user-gesture-required"] });
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.p.kill("SIGTERM");
  fs.mkdirSync(shots, { recursive: true });
  fs.writeFileSync(path.join(shots, "results.json"), JSON.stringify(results, null, 2));
});

let player = null, page = null;
test("the page loads, the progress bar gives way to the login, the server records it, the main screen shows its currencies", { timeout: 60000 }, async () => {
  player = await browser.newContext(phone);
  const opened = Date.now();
  page = await open(player);
  assert.ok(await page.locator("#fill").count(), "a progress bar");
  await page.waitForFunction(() => window.bladewave.ready, null, { timeout: 30000 });
  results.secondsToLogin = (Date.now() - opened) / 1000;
  assert.strictEqual(await page.locator("#boot").getAttribute("class"), "hidden");
  await waitScene(page, "MainScene");
  const accounts = JSON.parse(sql("SELECT uid, device, platform, Gold, LingShi, LingHun FROM accounts"));
  assert.strictEqual(accounts.length, 1);
  const device = await page.evaluate(() => localStorage.getItem("bladewave.device"));
  assert.match(device, /^[0-9A-F]{32}$/);
  assert.strictEqual(accounts[0].device, device);
  const st = await state(page);
  assert.strictEqual(st.uid, accounts[0].uid);
  assert.deepStrictEqual([st.Gold, st.LingShi, st.LingHun], [accounts[0].Gold, accounts[0].LingShi, accounts[0].LingHun]);
  await page.waitForTimeout(500);
  await shot(page, "main-screen");
});

test("a cultivation purchase made by tap is stored on the server", { timeout: 60000 }, async () => {
  const before = JSON.parse(sql("SELECT Gold FROM accounts"))[0].Gold;
  await tap(page, "Canvas/EnterGameView/Nav/BtnRenWuPeiYang");
  await tap(page, "Canvas/RenWuPeiYang/Box/BtnShengJi");
  await page.waitForFunction((g) => window.bladewave.state().Gold < g, before, { timeout: 10000 });
  const after = JSON.parse(sql("SELECT Gold FROM accounts"))[0].Gold;
  assert.ok(after < before, `gold on the server went from ${before} to ${after}`);
  const levels = JSON.parse(sql("SELECT SUM(level) AS total FROM attributes"))[0].total;
  assert.ok(levels > 0, "an attribute level stored");
  await tap(page, "Canvas/RenWuPeiYang/Box/Close");
});

// The battle opens with its first skill choice (the battle waits for it):
// a card taken by tap, then the drag steers.
test("chapter 1 starts by tap, a level-up card is taken by tap, a touch drag moves the hero, a second finger leaves the drag alone", { timeout: 180000 }, async () => {
  await tap(page, "Canvas/EnterGameView/StartBtn");
  await waitShown(page, "Canvas/ChapterView");
  await page.waitForTimeout(500);
  await shot(page, "chapter-list");
  await tap(page, "Canvas/ChapterView/Scroll/Content/Chapter1");
  await tap(page, "Canvas/ChapterView/StartBtn");
  await waitScene(page, "Fight");
  await page.waitForFunction(() => window.bladewave.state().hero, null, { timeout: 10000 });
  const cards = "Canvas/FightView/SelectView/Panel/Card0/Button";
  await waitShown(page, cards);
  await page.waitForTimeout(800);
  await shot(page, "level-up-cards");
  results.levelAtCard = (await state(page)).level;
  await tap(page, cards);
  await page.waitForFunction((c) => window.bladewave.where(c) === null, cards, { timeout: 5000 });

  const cdp = await player.newCDPSession(page);
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  const from = await page.evaluate(() => window.bladewave.toPage(360, 300));
  const start = (await state(page)).hero;
  await touch("touchStart", [{ x: from.x, y: from.y, id: 1 }]);
  for (let i = 1; i <= 10; ++i) {
    await touch("touchMove", [{ x: from.x + 6 * i, y: from.y, id: 1 }]);
    await page.waitForTimeout(30);
  }
  await page.waitForTimeout(700);
  const moved = (await state(page)).hero;
  assert.ok(moved[0] - start[0] > 0.3, `the hero went right: ${start} -> ${moved}`);
  // A second finger lands and lifts on the upper screen: the first one still steers.
  const other = await page.evaluate(() => window.bladewave.toPage(600, 1000));
  await touch("touchStart", [{ x: from.x + 60, y: from.y, id: 1 }, { x: other.x, y: other.y, id: 2 }]);
  await page.waitForTimeout(300);
  await touch("touchEnd", [{ x: from.x + 60, y: from.y, id: 1 }]);
  await page.waitForTimeout(500);
  const still = (await state(page)).hero;
  assert.ok(still[0] - moved[0] > 0.2, `the drag went on beside the second finger: ${moved} -> ${still}`);
  await touch("touchEnd", []);
  await shot(page, "battle");
});

test("a reload keeps the account", { timeout: 60000 }, async () => {
  const uid = (await state(page)).uid;
  await page.reload();
  await page.waitForFunction(() => window.bladewave.ready, null, { timeout: 30000 });
  await waitScene(page, "MainScene");
  assert.strictEqual((await state(page)).uid, uid);
  assert.strictEqual(JSON.parse(sql("SELECT COUNT(*) AS n FROM accounts"))[0].n, 1);
});

test("the server stopped: the login screen says so, and the login works once it is back", { timeout: 60000 }, async () => {
  // The page's own files come from disk, as from the browser's cache.
  await page.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.pathname.startsWith("/vekt/")) return route.continue();
    const file = path.join(site, url.pathname === "/" ? "index.html" : url.pathname);
    return route.fulfill({ path: file, contentType: file.endsWith(".wasm") ? "application/wasm" : undefined });
  });
  await stopServer();
  await page.reload();
  await page.waitForFunction(() => window.bladewave.ready, null, { timeout: 30000 });
  await page.waitForFunction(() => window.bladewave.log.some((l) => l.includes("Request Error: Couldn't connect to server")),
    null, { timeout: 20000 });
  await page.waitForTimeout(500);
  await shot(page, "login-server-down");
  assert.strictEqual((await state(page)).scene, "login");
  server = await startServer(port);
  await tap(page, LOGIN_BUTTON);
  await waitScene(page, "MainScene", 20);
  await page.unroute("**/*");
});

// The address's flag sets the bot on the battle; the player opens the
// chapter by tap, as the desktop's autoplay script does.
test("autoplay plays chapter 1 to its end and the win reaches the server", { timeout: 600000 }, async () => {
  const fresh = await browser.newContext(phone);
  const bot = await open(fresh, "/?autoplay=1&seed=1");
  await waitScene(bot, "MainScene");
  await tap(bot, "Canvas/EnterGameView/StartBtn");
  await tap(bot, "Canvas/ChapterView/Scroll/Content/Chapter1");
  await tap(bot, "Canvas/ChapterView/StartBtn");
  await waitScene(bot, "Fight");
  await bot.waitForFunction(() => window.bladewave.log.some((l) => l.startsWith("autoplay: ")), null, { timeout: 540000 });
  const line = (await bot.evaluate(() => window.bladewave.log.find((l) => l.startsWith("autoplay: "))));
  results.autoplay = line;
  const device = await bot.evaluate(() => localStorage.getItem("bladewave.device"));
  await bot.waitForFunction(() => window.bladewave.state().scene === "MainScene", null, { timeout: 20000 });
  await bot.waitForTimeout(1000);
  const account = JSON.parse(sql(`SELECT CurChapterLv, Gold FROM accounts WHERE device = '${device}'`))[0];
  results.autoplayAccount = account;
  assert.match(line, /^autoplay: win/);
  assert.ok(account.CurChapterLv >= 2, "chapter 2 opened on the server: " + JSON.stringify(account));
  // The win came with its record, which the server replayed before it paid
  // (the settings verify wins; a plain report would have been refused).
  const tickets = JSON.parse(sql(`SELECT t.used FROM battle_tickets t JOIN accounts a ON a.uid = t.uid WHERE a.device = '${device}'`));
  assert.ok(tickets.some((t) => t.used), "the battle's ticket was used by a verified win: " + JSON.stringify(tickets));
  await fresh.close();
});

test("a browser without WebAssembly or WebGL is told so", { timeout: 30000 }, async () => {
  for (const [name, script, text] of [
    ["no-wasm", () => { delete window.WebAssembly; }, "WebAssembly"],
    ["no-webgl", () => { const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return /webgl/.test(kind) ? null : get.call(this, kind, ...rest); }; }, "WebGL"],
  ]) {
    const context = await browser.newContext(phone);
    await context.addInitScript(script);
    const p = await open(context);
    await p.waitForFunction(() => window.bladewave.error, null, { timeout: 10000 });
    assert.ok((await p.locator("#status").textContent()).includes(text));
    await context.close();
  }
});

// The page downloads the code and the data once, with its progress bar, and
// hands them to the game: the game's loader asks for nothing again.
test("a first visit fetches each of the page's files once", { timeout: 60000 }, async () => {
  const context = await browser.newContext(phone);
  const p = await context.newPage();
  const cdp = await context.newCDPSession(p);
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  const fetched = {};
  p.on("request", (r) => {
    const name = new URL(r.url()).pathname;
    if (!name.startsWith("/vekt/")) fetched[name] = (fetched[name] || 0) + 1;
  });
  await p.goto(base + "/");
  await p.waitForFunction(() => window.bladewave.ready, null, { timeout: 30000 });
  await waitScene(p, "MainScene");
  for (const kind of ["wasm", "data", "js"])
    assert.ok(Object.keys(fetched).some((n) => n.endsWith("." + kind)), `the .${kind} file was fetched: ${JSON.stringify(fetched)}`);
  for (const [name, n] of Object.entries(fetched)) assert.strictEqual(n, 1, `${name} fetched ${n} times`);
  await context.close();
});
