// The web player's speed, in Debian's Chromium (playwright-core), the page
// served from 127.0.0.1:
// - the first frame: milliseconds from opening index.html?game=demo.rpg to
//   the first picture drawn in the canvas (goal: within 1500 ms);
// - frames in play: the pictures the page draws a second on the demo's
//   field, against the game's own frame rate (its frames in the headless
//   run below);
// - the frame cost: the same 5 minutes of the demo (the opening, then
//   walking the field) played headless by the page's build and by the native
//   build, as a ratio of their times (web / native).
//
// usage: node bench/web.mjs [WEB_BUILD [NATIVE]]  (make bench-web)
//   defaults: build-web and build/veltamor; the browser is
//   $VELTAMOR_CHROMIUM, else chromium on PATH.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchchromium, servepage } from '../tests/web/pagehost.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
const pagedir = path.resolve(process.argv[2] || path.join(root, 'build-web'), 'web');
const native = path.resolve(process.argv[3] || path.join(root, 'build', 'veltamor'));

const { server, base } = await servepage(pagedir);

// The opening passed, then a walk about the field (virtual milliseconds).
const SCRIPT = '1500 enter\n3500 space\n9000 left down\n12000 left up\n12500 down down\n16000 down up\n' +
  '16500 right down\n22000 right up\n22500 up down\n26000 up up\n';
const RUNFOR = 300000;
const ROUNDS = 3;

function nativeseconds() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veltamor-webbench-'));
  fs.copyFileSync(path.join(pagedir, 'demo.rpg'), path.join(dir, 'demo.rpg'));
  fs.writeFileSync(path.join(dir, 'input.txt'), SCRIPT);
  let best = Infinity;
  for (let r = 0; r < ROUNDS; r++) {
    const t = process.hrtime.bigint();
    execFileSync(native, ['--headless', '--seed', '1', '--input', path.join(dir, 'input.txt'), '--run-for',
                          String(RUNFOR), path.join(dir, 'demo.rpg')], { cwd: dir });
    best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e9);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return best;
}

const browser = await launchchromium();
try {
  const page = await browser.newPage({ viewport: { width: 640, height: 400 } });
  page.on('console', (m) => { if (m.type() === 'warning' || m.type() === 'error') console.log('page: ' + m.text()); });

  // First frame, best of three fresh loads (the files come from the
  // browser's cache after the first).
  const firsts = [];
  for (let r = 0; r < ROUNDS; r++) {
    await page.goto(base + '?game=demo.rpg&r=' + r);
    await page.waitForFunction(() => veltamorTest.firstframe() > 0, null, { timeout: 60000 });
    firsts.push(await page.evaluate(() => veltamorTest.firstframe()));
  }
  const first = Math.min(...firsts);
  console.log(`first frame: ${first.toFixed(0)} ms after opening the page (best of ${ROUNDS}: ` +
              `${firsts.map((t) => t.toFixed(0)).join(', ')}), goal 1500 ms: ${first <= 1500 ? 'met' : 'MISSED'}`);

  // Pictures drawn a second while the hero walks the field.
  await page.keyboard.press('Enter');
  await page.waitForTimeout(2500);
  await page.keyboard.press('Space');
  await page.waitForTimeout(5000);
  await page.keyboard.down('ArrowDown');
  const d0 = await page.evaluate(() => [veltamorTest.draws(), performance.now()]);
  await page.waitForTimeout(5000);
  const d1 = await page.evaluate(() => [veltamorTest.draws(), performance.now()]);
  await page.keyboard.up('ArrowDown');
  const pagefps = (d1[0] - d0[0]) / ((d1[1] - d0[1]) / 1000);

  // The same play headless: the page's build in the browser, the native.
  const args = ['--headless', '--seed', '1', '--run-for', String(RUNFOR),
                '--dump-state', '/tmp/state.json'];
  let webbest = Infinity, frames = 0;
  for (let r = 0; r < ROUNDS; r++) {
    const q = args.map((a) => 'arg=' + encodeURIComponent(a)).join('&');
    await page.goto(base + '?game=demo.rpg&input=' + encodeURIComponent(SCRIPT) + '&' + q + '&r=' + r);
    await page.waitForFunction(() => veltamorTest.ended() !== null, null, { timeout: 300000 });
    const run = await page.evaluate(() => veltamorTest.ended());
    webbest = Math.min(webbest, run.seconds);
    if (run.code) throw new Error('the headless run in the page ended with ' + run.code);
    if (!r) frames = await page.evaluate(() => JSON.parse(new TextDecoder().decode(veltamorTest.fs().readFile('/tmp/state.json'))).frames || 0);
  }
  const nat = nativeseconds();
  const nativefps = frames / (RUNFOR / 1000);
  console.log(`frames in the page on the field: ${pagefps.toFixed(1)} a second, the game's own rate ` +
              `${nativefps.toFixed(1)} (page/game ${(pagefps / nativefps).toFixed(2)})`);
  console.log(`${RUNFOR / 1000} s of the demo headless: web ${webbest.toFixed(3)} s, native ${nat.toFixed(3)} s, ` +
              `web/native ${(webbest / nat).toFixed(2)}` + (frames ? ` (${frames} frames: web ${(1000 * webbest / frames).toFixed(3)} ms a frame)` : ''));
} finally {
  await browser.close();
  server.close();
}
