// The game in a phone's browser: build/web served on 127.0.0.1 and played in
// headless Chromium with mobile emulation and real touch events.
// Run by tests/web/run.sh (node --test); screenshots go to THRONG_WEB_SHOTS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const root = process.env.THRONG_ROOT || path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const page = path.join(root, 'build/web');
const native = process.env.THRONG_NATIVE || path.join(root, 'build/release/app/throng');
const shots = process.env.THRONG_WEB_SHOTS || path.join(page, 'shots');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

let server, base, browser;

function serve() {
  return new Promise((resolve) => {
    server = http.createServer((req, res) => {
      const name = path.normalize(decodeURIComponent(new URL(req.url, 'http://here').pathname)).replace(/^(\.\.[/\\])+/, '');
      fs.readFile(path.join(page, name), (error, data) => {
        if (error) { res.writeHead(404); res.end(); return; }
        res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
        res.end(data);
      });
    }).listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}/throng.html`));
  });
}

// Chromium from the setting or the PATH (users' browsers live in many places).
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('no chromium on the PATH (set CHROMIUM)');
}

before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  base = await serve();
  browser = await chromium.launch({
    executablePath: findChromium(),
    // WebGL2 on the processor; no calls out of this machine.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A phone of this size in CSS pixels and pixel ratio, with the page loaded
// (options as on the command line) and its errors gathered.
async function phone(width, height, ratio, args = '', prepare = async () => {}, started = (s) => s.frames > 20 || s.exitCode >= 0) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
  const tab = await context.newPage();
  const errors = [], lines = [];
  tab.on('pageerror', (e) => errors.push(String(e)));
  tab.on('console', (m) => { lines.push(m.text()); if (m.type() === 'error') errors.push(m.text()); });
  await prepare(tab);
  await tab.goto(base + (args ? '?args=' + encodeURIComponent(args) : ''));
  await until(tab, started, 60000, 'the game to start');
  return { context, tab, errors, lines };
}

async function state(tab) {
  return JSON.parse(await tab.evaluate(() => Module.ccall('throng_state', 'string', [], [])));
}

async function until(tab, test, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    let s = {};
    try { s = await state(tab); } catch { /* the runtime is still loading */ }
    if (test(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Game frames per second of wall time over a few seconds, and the frame
// function's own milliseconds (the game's work and the GL calls; the
// browser's drawing comes on top).
async function framesPerSecond(tab, seconds = 5) {
  const a = await state(tab);
  const t0 = Date.now();
  await tab.waitForTimeout(seconds * 1000);
  const b = await state(tab);
  return { fps: (b.frames - a.frames) / ((Date.now() - t0) / 1000), frameMs: b.frameMs };
}

const show = (f) => `${f.fps.toFixed(1)} (frame function ${f.frameMs.toFixed(2)} ms)`;

// A real finger drag (touchStart, touchMove..., touchEnd) in CSS pixels.
async function drag(context, tab, from, to, steps = 12) {
  const cdp = await context.newCDPSession(tab);
  const point = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from[0], from[1]) });
  for (let i = 1; i <= steps; ++i) {
    const x = from[0] + ((to[0] - from[0]) * i) / steps, y = from[1] + ((to[1] - from[1]) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(x, y) });
    await tab.waitForTimeout(16);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// The "TAP TO PLAY" button sits at the middle, about three quarters down.
async function tapToPlay(tab, width, height) {
  await tab.touchscreen.tap(width / 2, Math.round(height * 0.776));
  return until(tab, (s) => s.gameRunning, 10000, 'the level to start after a tap');
}

test('the menu renders, a tap starts the level and a finger drag steers (540x960)', async () => {
  const { context, tab, errors } = await phone(540, 960, 1);
  let s = await state(tab);
  assert.deepEqual(s.screen, [540, 960]);
  assert.equal(s.gameRunning, false);
  await tab.screenshot({ path: path.join(shots, 'menu-540x960.png') });
  await tapToPlay(tab, 540, 960);
  const x0 = (await state(tab)).leaderX;
  await drag(context, tab, [200, 700], [380, 700]);
  const x1 = (await state(tab)).leaderX;
  assert.ok(x1 > x0 + 0.3, `a drag to the right moves the leader right: ${x0} -> ${x1}`);
  await drag(context, tab, [380, 700], [200, 700]);
  const x2 = (await state(tab)).leaderX;
  assert.ok(x2 < x1 - 0.3, `a drag to the left moves it back: ${x1} -> ${x2}`);
  console.log(`steering at 540x960: drag right ${x0.toFixed(3)} -> ${x1.toFixed(3)}, left -> ${x2.toFixed(3)}`);
  console.log(`fps at 540x960 CSS px, pixel ratio 1: ${show(await framesPerSecond(tab))}`);
  await tab.screenshot({ path: path.join(shots, 'play-540x960.png') });
  // Turned sideways: the canvas follows and the overlay lays out anew.
  await tab.setViewportSize({ width: 960, height: 540 });
  const turned = await until(tab, (t) => t.screen[0] === 960 && t.screen[1] === 540, 10000, 'the canvas to follow the page');
  assert.deepEqual(turned.screen, [960, 540]);
  await tab.waitForTimeout(300);
  await tab.screenshot({ path: path.join(shots, 'play-960x540.png') });
  assert.deepEqual(errors, []);
  await context.close();
});

test('at 360x640 CSS px with pixel ratio 3 the canvas is 1080x1920 and a drag steers as at ratio 1', async () => {
  const moved = {};
  for (const ratio of [3, 1]) {
    const { context, tab, errors } = await phone(360, 640, ratio);
    const s = await state(tab);
    assert.deepEqual(s.screen, [360 * ratio, 640 * ratio]);
    if (ratio === 3) await tab.screenshot({ path: path.join(shots, 'menu-360x640@3.png') });
    await tapToPlay(tab, 360, 640);
    const x0 = (await state(tab)).leaderX;
    await drag(context, tab, [120, 450], [220, 450]);
    moved[ratio] = (await state(tab)).leaderX - x0;
    if (ratio === 3) {
      console.log(`fps at 360x640 CSS px, pixel ratio 3: ${show(await framesPerSecond(tab))}`);
      await tab.screenshot({ path: path.join(shots, 'play-360x640@3.png') });
    }
    assert.deepEqual(errors, []);
    await context.close();
  }
  console.log(`a 100 CSS px drag moves the leader ${moved[3].toFixed(3)} at ratio 3, ${moved[1].toFixed(3)} at ratio 1`);
  assert.ok(moved[1] > 0.1);
  assert.ok(Math.abs(moved[3] - moved[1]) < 0.15 * moved[1], 'the same drag steers the same at any pixel ratio');
});

test('the bot completes the tutorial and the saved level survives a reload', async () => {
  // Broken gates shake the phone: the browser's vibration call is counted.
  const countVibrations = (tab) => tab.addInitScript(() => {
    window.vibrations = 0;
    navigator.vibrate = () => { window.vibrations += 1; return true; };
  });
  const { context, tab, errors } = await phone(540, 960, 1, 'play --bot', countVibrations);
  const done = await until(tab, (s) => s.runsFinished >= 1, 180000, 'the bot to finish the tutorial');
  assert.equal(done.lastResult, 'complete');
  assert.ok(await tab.evaluate(() => window.vibrations) > 0, 'a broken gate vibrates');
  // The bot goes on with "next level", which saves the new level.
  const saved = await until(tab, (s) => s.savedLevel >= 1, 60000, 'the next level to be saved');
  // Every save copied to the browser's storage, then a reload.
  await tab.waitForFunction(() => Module.throngFlushesBegun > 0 && Module.throngFlushes === Module.throngFlushesBegun);
  await tab.goto(base);
  const again = await until(tab, (s) => s.frames > 5, 60000, 'the reloaded game');
  assert.equal(again.savedLevel, saved.savedLevel);
  assert.deepEqual(errors, []);
  await context.close();
});

test('native and web reports of --bot --runs 5 are the same bytes', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'throng-web-report-'));
  try {
    const report = path.join(dir, 'native.json');
    execFileSync(native, ['sim', '--bot', '--runs', '5', '--report', report, '--prefs', path.join(dir, 'prefs.json')], { stdio: 'ignore' });
    const { context, tab, errors } = await phone(540, 960, 1, 'sim --bot --runs 5 --report /tmp/report.json');
    const end = await until(tab, (s) => s.exitCode >= 0, 180000, 'the web sim to end');
    assert.equal(end.exitCode, 0);
    const web = await tab.evaluate(() => Module.FS.readFile('/tmp/report.json', { encoding: 'utf8' }));
    fs.writeFileSync(path.join(shots, 'report-web.json'), web);
    assert.equal(web, fs.readFileSync(report, 'utf8'));
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a malformed content file is reported as a fault, the page lives on', async () => {
  // The preloaded package with scenes/main.json overwritten by bytes that
  // are no JSON, at the same place and length.
  const script = fs.readFileSync(path.join(page, 'throng.js'), 'utf8');
  const entry = script.match(/"filename":"\/content\/scenes\/main.json","start":(\d+),"end":(\d+)/);
  assert.ok(entry, 'the package lists scenes/main.json');
  const data = fs.readFileSync(path.join(page, 'throng.data'));
  data.fill('#'.charCodeAt(0), Number(entry[1]), Number(entry[2]));
  const corrupt = (tab) => tab.route('**/throng.data', (route) => route.fulfill({ body: data, contentType: 'application/octet-stream' }));
  const { context, tab, errors, lines } = await phone(540, 960, 1, '', corrupt, () => true);
  const end = Date.now() + 30000;
  while (!lines.some((l) => l.includes('scenes/main.json: /: malformed JSON')) && Date.now() < end) await tab.waitForTimeout(100);
  assert.ok(lines.some((l) => l.includes('scenes/main.json: /: malformed JSON at line 1')), lines.join('\n'));
  assert.deepEqual(errors, []);
  assert.equal(await tab.evaluate(() => typeof Module.ccall), 'function');
  await context.close();
});
