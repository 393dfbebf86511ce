// SPDX-License-Identifier: MIT
// The page's one door to the library (compiled to WebAssembly, bound in web/bindings.cpp).
// Everything the page asks of the envelope goes through an Engine, in plain JavaScript values:
// how a bend or an edit is carried out inside can change here and in the bindings alone.

import createQuadrix from '../quadrix.js';

/** What a probe found under the pointer. */
export const Grab = Object.freeze({
  None: 0, Corner: 1, MiddleHandle: 2, SideMidpoint: 3, Side: 4, MoveBox: 5,
});

/** Side codes of a curved side. */
export const SideKind = Object.freeze({ Straight: 0, Arc: 1 });

export class Engine {
  /** Loads the module; resolves to an Engine. */
  static async load() {
    const module = await createQuadrix();
    return new Engine(module);
  }

  constructor(module) {
    this.module = module;
    this.editor = new module.Editor();
    this.presets = module.presetNames().split(',');
    this.decoder = new TextDecoder();
  }

  setBox(box) {
    this.editor.setBox(box.x, box.y, box.w, box.h);
  }

  /** The named preset over the box; false for a name or box the library refuses. */
  preset(name, amount) {
    return this.editor.preset(name, amount) === 0;
  }

  /**
   * The envelope: { codes: [code3, code2], corners: [[x, y] x 4], sideHandles: [[x, y] x 4]
   * (handles 4 to 7), middles: { 3: [[x, y]...], 2: [...] }, source: { x, y, w, h } }.
   */
  state() {
    const v = this.editor.state();
    const pt = (i) => [v[i], v[i + 1]];
    const corners = [0, 1, 2, 3].map((k) => pt(2 + 2 * k));
    const sideHandles = [4, 5, 6, 7].map((k) => pt(2 + 2 * k));
    let i = 18;
    const middles = {};
    for (const side of [3, 2]) {
      const n = v[i++];
      middles[side] = [];
      for (let k = 0; k < n; ++k, i += 2) middles[side].push(pt(i));
    }
    return {
      codes: [v[0], v[1]], corners, sideHandles, middles,
      source: { x: v[i], y: v[i + 1], w: v[i + 2], h: v[i + 3] },
    };
  }

  /** The code of curved side 2 or 3. */
  code(side) {
    const [code3, code2] = this.state().codes;
    return side === 3 ? code3 : code2;
  }

  /** Side 0 to 3 as points from its start handle to its end handle. */
  sidePoints(side, samples = 96) {
    return this.editor.sidePoints(side, samples);
  }

  moveBoxOutline() {
    return this.editor.moveBoxOutline();
  }

  /** What lies at (x, y) within tol user units: { grab, which, index }. */
  probe(x, y, tol) {
    return this.editor.probe(x, y, tol);
  }

  /** Takes hold of what the last probe found; its Grab code. */
  grab() {
    return this.editor.grab();
  }

  release() {
    this.editor.release();
  }

  dragBy(dx, dy) {
    return this.editor.dragBy(dx, dy) === 0;
  }

  setSideCode(side, code) {
    return this.editor.setSideCode(side, code) === 0;
  }

  /** A middle handle for general side 2 or 3 at (x, y): its list index, or -1. */
  addHandle(side, x, y) {
    return this.editor.addHandle(side, x, y);
  }

  removeHandle(side, index) {
    return this.editor.removeHandle(side, index) === 0;
  }

  /** The envelope record (Uint8Array), or null. */
  record() {
    return this.editor.record();
  }

  /** Reads a record (Uint8Array); rebase fits it onto the box. "" or what is wrong. */
  readRecord(bytes, rebase) {
    return this.editor.readRecord(bytes, rebase);
  }

  /**
   * Hands over the artwork: per shape its cubic subpaths in the root's user space and frame,
   * the map from the root's user space to the shape's own coordinates (see artwork.js).
   */
  setArtwork(shapes) {
    let segments = 0;
    let count = 0;
    for (const shape of shapes) {
      count += shape.subpaths.length;
      for (const s of shape.subpaths) segments += s.cubics.length;
    }
    this.editor.reserveArtwork(segments, count);
    const data = this.editor.artworkSegments();
    const starts = this.editor.artworkStarts();
    const counts = this.editor.artworkCounts();
    const frames = this.editor.artworkFrames();
    const closed = this.editor.artworkClosed();
    let at = 0;
    let i = 0;
    for (const shape of shapes) {
      for (const s of shape.subpaths) {
        starts[2 * i] = s.start[0];
        starts[2 * i + 1] = s.start[1];
        counts[i] = s.cubics.length;
        frames.set(shape.frame, 6 * i);
        closed[i] = s.closed ? 1 : 0;
        for (const c of s.cubics) {
          for (const [x, y] of c) {
            data[at++] = x;
            data[at++] = y;
          }
        }
        ++i;
      }
    }
    if (this.editor.commitArtwork() !== 0) throw new Error('the artwork could not be handed over');
  }

  /**
   * Bends the artwork within tol and writes it as path data, each subpath in its shape's own
   * frame with at most decimals decimals: { limited, text, ends }, ends[i] where subpath i's
   * text ends. For the live view.
   */
  bendPaths(tol, decimals) {
    const limited = this.editor.bendPaths(tol, decimals);
    const text = this.decoder.decode(this.editor.pathText());
    return { limited, text, ends: this.editor.pathEnds().slice() };
  }

  /**
   * Bends the artwork within tol: { limited, data, counts }, data holding per subpath its start
   * point and 6 numbers per segment, counts the segments per subpath. The arrays are views
   * that the next call replaces.
   */
  bend(tol) {
    const limited = this.editor.bend(tol);
    return { limited, data: this.editor.bentData(), counts: this.editor.bentCounts() };
  }

  /** The forward mapping of one point. */
  map(x, y) {
    return Array.from(this.editor.map(x, y));
  }

  /**
   * Whether the envelope folds: { library, flags, s, t }. library tells whether the library's
   * own check answered (else a sampled check of the forward mapping did); flags 0 is sound.
   */
  validity() {
    return this.editor.validity();
  }
}
