// The web player's sound effects: the player's mixer steps (interleaved
// stereo float blocks posted from the page) played in order. Playing starts
// once a few steps are queued, and a queue grown past a fifth of a second
// (the page was busy) is cut back, so the sound stays close to the picture.
'use strict';

class VeltamorEffects extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.queued = 0;  // frames
    this.offset = 0;  // frames of queue[0] played
    this.playing = false;
    this.port.onmessage = (e) => {
      this.queue.push(e.data);
      this.queued += e.data.length / 2;
      while (this.queued > sampleRate / 5 && this.queue.length > 1) {
        const old = this.queue.shift();
        this.queued -= old.length / 2 - this.offset;
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    if (!this.playing && this.queued >= 3 * 441) this.playing = true;
    for (let i = 0; i < left.length; i++) {
      if (!this.playing || this.queue.length === 0) {
        this.playing = false;
        left[i] = right[i] = 0;
        continue;
      }
      const block = this.queue[0];
      left[i] = block[2 * this.offset];
      right[i] = block[2 * this.offset + 1];
      if (++this.offset * 2 >= block.length) {
        this.queue.shift();
        this.offset = 0;
      }
      this.queued--;
    }
    return true;
  }
}

registerProcessor('veltamor-effects', VeltamorEffects);
