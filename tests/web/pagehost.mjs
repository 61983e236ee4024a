// What the page's test and its benchmark (bench/web.mjs) share: the built
// page served from 127.0.0.1 only, and Debian's Chromium driven by
// playwright-core (from web/node_modules). The browser is
// $VELTAMOR_CHROMIUM, else chromium on PATH.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', '..', 'web', 'package.json'));
const { chromium } = require('playwright-core');

function findchromium() {
  if (process.env.VELTAMOR_CHROMIUM) return process.env.VELTAMOR_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (or set VELTAMOR_CHROMIUM)');
}

// Chromium with args on its command line.
export function launchchromium(args = []) {
  return chromium.launch({
    executablePath: findchromium(),
    // Chromium's sandbox does not run as root; playwright then passes
    // --no-sandbox itself.
    chromiumSandbox: process.getuid() !== 0,
    args,
  });
}

// Serves the files of pagedir (nothing outside it) on a free port of the
// loopback: { server, base }, base the page's URL ending in "/".
export async function servepage(pagedir) {
  const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(pagedir, path.normalize(name));
    if (!file.startsWith(pagedir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}
