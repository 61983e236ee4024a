// The web player's page: chooses the game (?game=URL or the file picker),
// puts it into the player's file system, mounts the browser's storage where
// the saves go, and gives the player (veltamor.js, built by make web) what
// its web backend asks for: the canvas, the keys and the mouse, game pads,
// the audio output and the MIDI synthesizer, PNG downloads.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const picker = document.getElementById('picker');
  const status = document.getElementById('status');
  const params = new URLSearchParams(location.search);
  const SAVES = '/saves';
  const GAMES = '/games';

  // KeyboardEvent.code -> set-1 scan code, as the SDL backend maps keys.
  const SCANCODES = {
    Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8, Digit8: 9,
    Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15, KeyQ: 16, KeyW: 17, KeyE: 18,
    KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25, BracketLeft: 26,
    BracketRight: 27, Enter: 28, NumpadEnter: 28, ControlLeft: 29, ControlRight: 29, KeyA: 30, KeyS: 31,
    KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40,
    Backquote: 41, ShiftLeft: 42, Backslash: 43, KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48,
    KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53, NumpadDivide: 53, ShiftRight: 54,
    NumpadMultiply: 55, AltLeft: 56, AltRight: 56, Space: 57, CapsLock: 58, F1: 59, F2: 60, F3: 61,
    F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, Pause: 69, ScrollLock: 70, Home: 71,
    Numpad7: 71, ArrowUp: 72, Numpad8: 72, PageUp: 73, Numpad9: 73, NumpadSubtract: 74, ArrowLeft: 75,
    Numpad4: 75, Numpad5: 76, ArrowRight: 77, Numpad6: 77, NumpadAdd: 78, End: 79, Numpad1: 79,
    ArrowDown: 80, Numpad2: 80, PageDown: 81, Numpad3: 81, Insert: 82, Numpad0: 82, Delete: 83,
    NumpadDecimal: 83, F11: 87, F12: 88,
  };

  const held = new Uint8Array(128);
  const latch = new Uint8Array(128);
  let mouse = null;
  let wheel = 0;

  function showstatus(text) { status.textContent = text; }

  function loadscript(src) {
    return new Promise((done, fail) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = done;
      s.onerror = () => fail(new Error('cannot load ' + src));
      document.head.appendChild(s);
    });
  }

  // ---- Audio: the effects' mix through an AudioWorklet, MIDI through
  // js-synthesizer; both start at the first key or click.
  const audio = {
    context: null,
    effects: null,
    synth: null,
    synthready: false,
    pending: [],       // MIDI messages sent before the synthesizer was ready
    blocks: 0,         // effect blocks handed to the worklet
    starting: null,
    start() {
      if (this.starting) return this.starting;
      this.starting = (async () => {
        const ctx = new AudioContext({ sampleRate: 44100 });
        this.context = ctx;
        await ctx.audioWorklet.addModule('audio-worklet.js');
        this.effects = new AudioWorkletNode(ctx, 'veltamor-effects', { outputChannelCount: [2] });
        this.effects.connect(ctx.destination);
        if (ctx.state !== 'running') await ctx.resume();
        await this.startsynth(ctx);
      })().catch((e) => showstatus('audio: ' + e));
      return this.starting;
    },
    async startsynth(ctx) {
      // The synthesizer's scripts are large: they load only now.
      await loadscript('libfluidsynth.js');
      await loadscript('js-synthesizer.min.js');
      await JSSynth.waitForReady();
      const font = await fetch('TimGM6mb.sf2');
      if (!font.ok) throw new Error('no soundfont (' + font.status + ')');
      const synth = new JSSynth.Synthesizer();
      synth.init(ctx.sampleRate, { initialGain: 0.5 });
      await synth.loadSFont(await font.arrayBuffer());
      const node = synth.createAudioNode(ctx, 4096);
      node.connect(ctx.destination);
      this.synth = synth;
      this.synthready = true;
      for (const m of this.pending) this.send(m[0], m[1], m[2]);
      this.pending = [];
    },
    // A mixer step of the player: interleaved stereo 16-bit in heap.
    block(heap16, at, frames) {
      if (!this.effects) return;
      const out = new Float32Array(2 * frames);
      for (let i = 0; i < 2 * frames; i++) out[i] = heap16[at + i] / 32768;
      this.effects.port.postMessage(out, [out.buffer]);
      this.blocks++;
    },
    synthopen() { return true; },
    synthclose() {
      if (this.synthready) for (let ch = 0; ch < 16; ch++) this.synth.midiAllSoundsOff(ch);
      this.pending = [];
    },
    midi(status, d1, d2) {
      if (!this.synthready) {
        // Kept until the first key starts the audio, so that a song's
        // program changes are not lost; notes played long ago are not.
        if ((status & 0xF0) !== 0x90 && this.pending.length < 4096) this.pending.push([status, d1, d2]);
        return;
      }
      this.send(status, d1, d2);
    },
    send(status, d1, d2) {
      const s = this.synth, ch = status & 0x0F;
      switch (status & 0xF0) {
        case 0x80: s.midiNoteOff(ch, d1); break;
        case 0x90: if (d2 === 0) s.midiNoteOff(ch, d1); else s.midiNoteOn(ch, d1, d2); break;
        case 0xA0: s.midiKeyPressure(ch, d1, d2); break;
        case 0xB0: s.midiControl(ch, d1, d2); break;
        case 0xC0: s.midiProgramChange(ch, d1); break;
        case 0xD0: s.midiChannelPressure(ch, d1); break;
        case 0xE0: s.midiPitchBend(ch, d1 | (d2 << 7)); break;
      }
    },
    state() {
      return {
        context: this.context ? this.context.state : 'none',
        blocks: this.blocks,
        synth: this.synthready,
      };
    },
  };

  // ---- What the web backend asks for (src/platform/web.cpp).
  let image = null;
  let firstframe = 0;  // milliseconds from opening the page to the first picture
  let draws = 0;
  const ctx2d = canvas.getContext('2d');
  const page = {
    resize(w, h) {
      canvas.width = w;
      canvas.height = h;
      image = ctx2d.createImageData(w, h);
    },
    draw(rgba, w, h) {
      if (!image || image.width !== w || image.height !== h) this.resize(w, h);
      image.data.set(rgba);
      ctx2d.putImageData(image, 0, 0);
      draws++;
      if (!firstframe) firstframe = performance.now();
    },
    caption(text) { document.title = text; },
    keydown(sc) {
      const v = held[sc] | latch[sc];
      latch[sc] = 0;
      return v;
    },
    closerequest() { return 0; },
    mouse() {
      if (!mouse) return null;
      return { x: mouse.x, y: mouse.y, wheel: wheel, buttons: mouse.buttons };
    },
    setmouse(x, y, visible) {
      canvas.style.cursor = visible ? 'default' : 'none';
      if (mouse) { mouse.x = x; mouse.y = y; }
    },
    // Game pads in the standard layout: axes, buttons 1 and 2 (A, B), the
    // D-pad pushing the axes as the SDL backend does.
    pad(n) {
      const p = padlist()[n];
      if (!p) return null;
      let x = p.axes[0] || 0, y = p.axes[1] || 0;
      const b = (i) => !!(p.buttons[i] && p.buttons[i].pressed);
      if (b(14)) x = -1;
      if (b(15)) x = 1;
      if (b(12)) y = -1;
      if (b(13)) y = 1;
      return { x: Math.round(x * 1000), y: Math.round(y * 1000), buttons: (b(0) ? 1 : 0) | (b(1) ? 2 : 0) };
    },
    // The keys of every pad with the standard layout, in the player's pad
    // key order (A B X Y back guide start leftstick rightstick lb rb up
    // down left right, then the left stick's four directions); a bit mask.
    padkeys() {
      const standard = [0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5, 12, 13, 14, 15];
      let mask = 0, any = false;
      for (const p of padlist()) {
        if (!p || p.mapping !== 'standard') continue;
        any = true;
        standard.forEach((i, k) => { if (p.buttons[i] && p.buttons[i].pressed) mask |= 1 << k; });
        const x = p.axes[0] || 0, y = p.axes[1] || 0;
        if (y < -0.5) mask |= 1 << 15;
        if (y > 0.5) mask |= 1 << 16;
        if (x < -0.5) mask |= 1 << 17;
        if (x > 0.5) mask |= 1 << 18;
      }
      return any ? mask : -1;
    },
    isgamecontroller(n) {
      const p = padlist()[n];
      return p && p.mapping === 'standard' ? 1 : 0;
    },
    hasfocus() { return document.hasFocus() && !document.hidden ? 1 : 0; },
    firstframe() { return firstframe; },
  };

  function padlist() {
    const all = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    return all.filter((p) => p && p.connected);
  }

  // ---- Keys and the mouse.
  window.addEventListener('keydown', (e) => {
    const sc = SCANCODES[e.code];
    audio.start();
    if (!sc) return;
    e.preventDefault();  // F1, F5, the arrows... belong to the game here
    if (!e.repeat) latch[sc] = 1;
    held[sc] = 1;
  });
  window.addEventListener('keyup', (e) => {
    const sc = SCANCODES[e.code];
    if (!sc) return;
    e.preventDefault();
    held[sc] = 0;
  });
  // Keys held when the page loses the focus never see their release.
  window.addEventListener('blur', () => held.fill(0));
  function pointer(e) {
    const r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    mouse = {
      x: Math.max(0, Math.min(canvas.width - 1, x)),
      y: Math.max(0, Math.min(canvas.height - 1, y)),
      buttons: e.buttons & 7,
    };
  }
  canvas.addEventListener('mousemove', pointer);
  canvas.addEventListener('mousedown', (e) => { audio.start(); pointer(e); e.preventDefault(); });
  canvas.addEventListener('mouseup', pointer);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('wheel', (e) => { wheel += e.deltaY < 0 ? 1 : e.deltaY > 0 ? -1 : 0; e.preventDefault(); });

  // ---- Screenshots: a PNG made by a canvas, offered as a download.
  function downloadpng(name, pixels, colours, w, h) {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    const img = g.createImageData(w, h);
    for (let i = 0; i < w * h; i++) {
      const p = pixels[i] * 3;
      img.data[4 * i] = colours[p];
      img.data[4 * i + 1] = colours[p + 1];
      img.data[4 * i + 2] = colours[p + 2];
      img.data[4 * i + 3] = 255;
    }
    g.putImageData(img, 0, 0);
    c.toBlob((blob) => {
      if (!blob) return;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
    return true;
  }

  // ---- Saves: the browser's IndexedDB through emscripten's IDBFS (SAVES),
  // written after every save (the save is reported done once it is) and when the
  // page goes away. One sync runs at a time.
  let player = null;  // the player's module, once it runs
  let mainstart = 0, ended = null;  // the run's start, and its end once it ended
  let syncing = Promise.resolve(true);
  function syncsaves() {
    syncing = syncing.then(() => new Promise((done) => {
      player.FS.syncfs(false, (err) => done(!err));
    }));
    return syncing;
  }
  window.addEventListener('pagehide', () => { if (player) syncsaves(); });

  // ---- Starting the player with a game. The player is built as a factory
  // (Veltamor) so that it keeps apart from the synthesizer's own module.
  function start(name, bytes) {
    picker.style.display = 'none';
    canvas.style.display = 'block';
    canvas.focus();
    // Only the file's own name, kept to plain characters.
    const safe = (name.split('/').pop().replace(/[^A-Za-z0-9._-]/g, '_') || 'game.rpg');
    // Options from the address: &arg=OPTION for each, &input=TEXT as the
    // scripted input file.
    const options = params.getAll('arg');
    const input = params.get('input');
    if (input !== null) options.push('--input', GAMES + '/input.txt');
    const settings = {
      canvas: canvas,
      arguments: options.concat([GAMES + '/' + safe]),
      veltamorPage: page,
      veltamorAudio: audio,
      veltamorDownloadPng: downloadpng,
      veltamorSync: syncsaves,
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      preRun: [(m) => {
        const FS = m.FS;
        player = m;
        FS.mkdir(GAMES);
        FS.writeFile(GAMES + '/' + safe, bytes);
        if (input !== null) FS.writeFile(GAMES + '/input.txt', input);
        // The game's folder is read-only, so the player keeps its saves in
        // the user's data folder: $XDG_DATA_HOME/veltamor/saves/, here the
        // browser's storage.
        FS.chmod(GAMES, 0o555);
        m.ENV.XDG_DATA_HOME = SAVES;
        FS.mkdir(SAVES);
        FS.mount(FS.filesystems.IDBFS, {}, SAVES);
        m.addRunDependency('saves');
        FS.syncfs(true, (err) => {
          if (err) showstatus('the browser keeps no saves here: ' + err);
          m.removeRunDependency('saves');
        });
      }],
      onRuntimeInitialized: () => { mainstart = performance.now(); },
      onExit: (code) => {
        ended = { code: code, seconds: (performance.now() - mainstart) / 1000 };
        showstatus('The game has ended' + (code ? ' (' + code + ')' : '') + '. Reload the page to play again.');
      },
    };
    loadscript('veltamor.js').then(() => Veltamor(settings)).catch((e) => showstatus(String(e)));
  }

  window.veltamorTest = {
    audio: () => audio.state(),
    firstframe: () => firstframe,
    draws: () => draws,
    ended: () => ended,
    fs: () => (player ? player.FS : null),
  };

  const game = params.get('game');
  if (game) {
    showstatus('Loading ' + game + ' ...');
    fetch(game).then((r) => {
      if (!r.ok) throw new Error(game + ': ' + r.status + ' ' + r.statusText);
      return r.arrayBuffer();
    }).then((buf) => {
      showstatus('');
      start(game, new Uint8Array(buf));
    }).catch((e) => {
      picker.style.display = 'block';
      showstatus('The game cannot be loaded: ' + e.message);
    });
  } else {
    picker.style.display = 'block';
    document.getElementById('file').addEventListener('change', (e) => {
      const f = e.target.files[0];
      if (!f) return;
      f.arrayBuffer().then((buf) => start(f.name, new Uint8Array(buf)));
    });
  }
})();
