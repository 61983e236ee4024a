// The web player in a real browser (Debian's Chromium driven by
// playwright-core), the page served from 127.0.0.1: the demo's title is
// drawn as the native player draws it, audio runs after the first key, keys
// move the hero, F12 downloads a PNG, and a save made with F2 is still there
// after a reload.
//
// usage: node pagetest.mjs PAGEDIR NATIVE WORKDIR
//   The browser is $VELTAMOR_CHROMIUM, else chromium on PATH.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { launchchromium, servepage } from './pagehost.mjs';

const [pagedir, native, workdir] = process.argv.slice(2).map((p) => path.resolve(p));
fs.mkdirSync(workdir, { recursive: true });

// ---- A static server for the page, on the loopback only.
const { server, base } = await servepage(pagedir);

// ---- The native player's title, as RGB bytes from its 8-bit BMP shot.
function nativetitle() {
  const game = path.join(workdir, 'title', 'demo.rpg');
  fs.rmSync(path.dirname(game), { recursive: true, force: true });
  fs.mkdirSync(path.dirname(game), { recursive: true });
  fs.copyFileSync(path.join(pagedir, 'demo.rpg'), game);
  const shot = path.join(workdir, 'title', 'title.bmp');
  execFileSync(native, ['--headless', '--run-for', '1500', '--shot', `1400:${shot}`, game]);
  const b = fs.readFileSync(shot);
  const offset = b.readUInt32LE(10), w = b.readInt32LE(18), h = b.readInt32LE(22);
  const rgb = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = b[offset + (h - 1 - y) * w + x];  // rows bottom up, width a multiple of 4
      const p = 54 + 4 * i;                          // palette entries are B G R 0
      rgb[3 * (y * w + x)] = b[p + 2];
      rgb[3 * (y * w + x) + 1] = b[p + 1];
      rgb[3 * (y * w + x) + 2] = b[p];
    }
  }
  return { w, h, rgb };
}

async function canvasrgb(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = [];
    for (let i = 0; i < d.length; i += 4) out.push(d[i], d[i + 1], d[i + 2]);
    return { w: c.width, h: c.height, rgb: out };
  });
}

let failed = 0, passed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log((ok ? 'ok: ' : 'FAILED: ') + what);
}

// Polls cond in the page until it holds, or gives up after ms (a ceiling
// for a slow machine, not a speed check).
async function until(page, cond, arg, ms = 60000) {
  try {
    await page.waitForFunction(cond, arg, { timeout: ms, polling: 100 });
    return true;
  } catch {
    return false;
  }
}

const browser = await launchchromium(['--autoplay-policy=user-gesture-required']);
try {
  const context = await browser.newContext({ viewport: { width: 640, height: 400 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));

  // With no game the page offers the picker and the demo.
  await page.goto(base);
  check(await page.locator('#picker').isVisible() && await page.locator('#file').count() === 1 &&
        (await page.getAttribute('#playdemo', 'href')).includes('game=demo.rpg'),
        'without a game the page shows the file picker and the demo link');

  // The title, pixel for pixel the native player's.
  const want = nativetitle();
  await page.goto(base + '?game=demo.rpg');
  // The page shows the picture at the window's zoom: each of the native
  // shot's pixels is a square of zoom x zoom.
  const same = await until(page, (w) => {
    const c = document.getElementById('screen');
    const zoom = c.width / w.w;
    if (zoom < 1 || zoom !== Math.floor(zoom) || c.height !== w.h * zoom) return false;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let y = 0; y < c.height; y++) {
      for (let x = 0; x < c.width; x++) {
        const i = 4 * (y * c.width + x), j = 3 * (Math.floor(y / zoom) * w.w + Math.floor(x / zoom));
        if (d[i] !== w.rgb[j] || d[i + 1] !== w.rgb[j + 1] || d[i + 2] !== w.rgb[j + 2]) return false;
      }
    }
    return true;
  }, { w: want.w, h: want.h, rgb: Array.from(want.rgb) });
  if (!same) {
    const got = await canvasrgb(page);
    console.log(`canvas ${got.w}x${got.h}, native ${want.w}x${want.h}: not the same picture`);
  }
  check(same, 'the title matches the native title shot pixel for pixel');

  // No audio before a key; the first key starts the effects and the synth.
  check((await page.evaluate(() => veltamorTest.audio())).context === 'none', 'no audio before the first key');
  await page.keyboard.press('Enter');  // past the title: the opening begins
  check(await until(page, () => {
    const a = veltamorTest.audio();
    return a.context === 'running' && a.blocks > 10 && a.synth;
  }), 'after the first key the audio runs (effects and synthesizer)');

  // The opening's greeting, then its cut scene; then the hero walks west.
  await page.waitForTimeout(2500);
  await page.keyboard.press('Space');
  await page.waitForTimeout(5000);
  await page.keyboard.down('ArrowLeft');
  await page.waitForTimeout(1200);
  await page.keyboard.up('ArrowLeft');
  await page.waitForTimeout(500);

  // F12 offers the picture on screen as a PNG download.
  const download = page.waitForEvent('download', { timeout: 20000 }).catch(() => null);
  await page.keyboard.press('F12');
  const shot = await download;
  const png = shot ? fs.readFileSync(await shot.path()) : Buffer.alloc(0);
  check(shot && /^demo-.*\.png$/.test(shot.suggestedFilename()) &&
        png.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])),
        'F12 downloads a PNG of the picture' + (shot ? ` (${shot.suggestedFilename()})` : ''));

  // F2 saves to the quick slot, in the user's data folder, which is the
  // browser's storage.
  await page.keyboard.press('F2');
  const savefile = () => {
    const FS = veltamorTest.fs(), dir = '/saves/veltamor/saves';
    if (!FS || !FS.analyzePath(dir).exists) return null;
    const names = FS.readdir(dir).filter((n) => n.endsWith('.sav'));
    return names.length === 1 && FS.stat(dir + '/' + names[0]).size > 0 ? dir + '/' + names[0] : null;
  };
  const saved = await until(page, savefile);
  check(saved, 'F2 makes a save in the saves folder');
  await page.waitForTimeout(1000);
  const file = saved ? await page.evaluate(savefile) : null;
  const bytes = file ? await page.evaluate((f) => Array.from(veltamorTest.fs().readFile(f)), file) : [];

  // A reload starts a new player, which finds the same save.
  await page.reload();
  const kept = await until(page, (f) => {
    const FS = veltamorTest.fs();
    return !!FS && FS.analyzePath(f).exists;
  }, file, 20000);
  const again = kept ? await page.evaluate((f) => Array.from(veltamorTest.fs().readFile(f)), file) : [];
  check(kept && again.length === bytes.length && again.every((v, i) => v === bytes[i]),
        'the save is still there, the same, after a reload');
  // The save, loaded by the native player from its quick slot after the
  // same opening, puts the hero where the keys took him: west of the square
  // (x 200) where the cut scene leaves him.
  if (bytes.length) {
    const dir = path.join(workdir, 'load');
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    fs.copyFileSync(path.join(pagedir, 'demo.rpg'), path.join(dir, 'demo.rpg'));
    fs.writeFileSync(path.join(dir, 'demo.sav'), Buffer.from(bytes));
    fs.writeFileSync(path.join(dir, 'input.txt'), '1500 enter\n3500 space\n9000 f3\n');
    execFileSync(native, ['--headless', '--input', path.join(dir, 'input.txt'), '--run-for', '11000',
                          '--dump-state', path.join(dir, 'state.json'), path.join(dir, 'demo.rpg')]);
    const state = JSON.parse(fs.readFileSync(path.join(dir, 'state.json'), 'utf8'));
    console.log(`the page's save puts the hero at ${state.x},${state.y}`);
    check(state.map === 0 && state.x < 200 && state.y === 180, 'the left key walked the hero west (his saved place)');
  }
  check(errors.length === 0, 'no script errors' + (errors.length ? ': ' + errors.join('; ') : ''));
} finally {
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
