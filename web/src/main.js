// SPDX-License-Identifier: MIT
// The envelope editor: opens an SVG file, fits an envelope to its artwork, lets the user shape
// the envelope with the library's handles and hit tests, and re-bends the artwork live.

import { Engine, Grab } from './engine.js';
import { ArtworkError, invert, readSvg } from './artwork.js';
import { LiveArtwork, exportBent, toolDecimals } from './render.js';

const HIT_PIXELS = 5; // pointer tolerance in screen pixels, at any zoom
const LIVE_PIXELS = 0.35; // largest error of the live bend while dragging, in screen pixels
const IDLE_PIXELS = 0.1; // and once the pointer is released
const HISTORY_LIMIT = 200;

const $ = (id) => document.getElementById(id);
const SVG_NS = 'http://www.w3.org/2000/svg';

const ui = {
  stage: $('stage'), canvas: $('canvas'), world: $('world'), art: $('art'), original: $('original'),
  overlay: $('overlay'), dropHint: $('drop-hint'), message: $('message'), validity: $('validity'),
  under: $('under'), preset: $('preset'), bend: $('bend'), bendValue: $('bend-value'),
  zoomValue: $('zoom-value'),
};

const state = {
  engine: null,
  art: null, // what readSvg returned
  live: null, // the bent copy on the page
  view: { zoom: 1, x: 0, y: 0 },
  history: { undo: [], redo: [] },
  drag: null, // { mode: 'edit' | 'pan', last: [sx, sy], before }
  selected: null, // { side, index }: the middle handle last taken hold of
  hot: null, // what the pointer is over
  stats: { frames: [], bendMs: [], drawMs: [] },
  frameRequested: false,
  fileName: 'drawing.svg',
};

// ---- Messages.

function say(text, kind = 'info') {
  ui.message.textContent = text;
  ui.message.className = kind;
}

function showValidity() {
  const v = state.engine.validity();
  if (v.flags === 0) {
    ui.validity.textContent = '';
    return v;
  }
  const where = Number.isFinite(v.s) ? ` near s = ${v.s.toFixed(2)}, t = ${v.t.toFixed(2)}` : '';
  const problems = [];
  if (v.flags & 1) problems.push('a handle or image is not a finite number');
  if (v.flags & 2) problems.push('the envelope has collapsed (no area, or a side of no length)');
  if (v.flags & 4) problems.push(`the envelope folds over itself${where}: the bent artwork overlaps there`);
  if (v.flags & 8) problems.push('two sides of the envelope cross');
  ui.validity.textContent = `Warning: ${problems.join('; ')}.`;
  return v;
}

// ---- View: screen = world * zoom + (x, y).

function toWorld(sx, sy) {
  const { zoom, x, y } = state.view;
  return [(sx - x) / zoom, (sy - y) / zoom];
}

function toScreen(wx, wy) {
  const { zoom, x, y } = state.view;
  return [wx * zoom + x, wy * zoom + y];
}

function applyView() {
  const { zoom, x, y } = state.view;
  ui.world.setAttribute('transform', `matrix(${zoom} 0 0 ${zoom} ${x} ${y})`);
  ui.zoomValue.textContent = `${Math.round(zoom * 100)}%`;
  drawOverlay();
}

function zoomAbout(factor, sx, sy) {
  const v = state.view;
  const zoom = Math.min(Math.max(v.zoom * factor, 1e-3), 1e4);
  const [wx, wy] = toWorld(sx, sy);
  v.zoom = zoom;
  v.x = sx - wx * zoom;
  v.y = sy - wy * zoom;
  applyView();
  requestBend(IDLE_PIXELS);
}

function fitView() {
  if (!state.art) return;
  const rect = ui.canvas.getBoundingClientRect();
  const st = state.engine.state();
  let x0 = state.art.box.x, y0 = state.art.box.y;
  let x1 = x0 + state.art.box.w, y1 = y0 + state.art.box.h;
  for (const [x, y] of [...st.corners, ...st.middles[3], ...st.middles[2]]) {
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  }
  const margin = 40;
  const zoom = Math.min((rect.width - 2 * margin) / (x1 - x0), (rect.height - 2 * margin) / (y1 - y0));
  state.view.zoom = zoom > 0 && Number.isFinite(zoom) ? zoom : 1;
  state.view.x = (rect.width - (x1 - x0) * state.view.zoom) / 2 - x0 * state.view.zoom;
  state.view.y = (rect.height - (y1 - y0) * state.view.zoom) / 2 - y0 * state.view.zoom;
  applyView();
}

// ---- Drawing the envelope (screen coordinates, so handles keep their size at any zoom).

function el(name, attrs) {
  const e = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  return e;
}

function polyline(points) {
  let d = '';
  for (let i = 0; i + 1 < points.length; i += 2) {
    const [x, y] = toScreen(points[i], points[i + 1]);
    d += `${i === 0 ? 'M' : 'L'}${x.toFixed(1)} ${y.toFixed(1)}`;
  }
  return d;
}

function sameHit(a, b) {
  return a && b && a.grab === b.grab && a.which === b.which && a.index === b.index;
}

function drawOverlay() {
  const o = ui.overlay;
  o.replaceChildren();
  if (!state.art) return;
  const eng = state.engine;
  const hot = state.drag && state.drag.mode === 'edit' ? state.drag.hit : state.hot;
  const box = el('path', { d: `${polyline(eng.moveBoxOutline())}Z`, class: 'move-box' });
  if (hot && hot.grab === Grab.MoveBox) box.classList.add('hot');
  o.append(box);
  for (const side of [0, 1, 2, 3]) {
    const path = el('path', { d: polyline(eng.sidePoints(side)), class: 'envelope-side', 'data-side': side });
    if (hot && (hot.grab === Grab.Side || hot.grab === Grab.SideMidpoint) && hot.which === side) {
      path.classList.add('hot');
    }
    o.append(path);
  }
  const st = eng.state();
  const square = (x, y, r, cls, hit) => {
    const [sx, sy] = toScreen(x, y);
    const e = el('rect', { x: sx - r, y: sy - r, width: 2 * r, height: 2 * r, class: `handle ${cls}` });
    if (sameHit(hot, hit)) e.classList.add('hot');
    o.append(e);
  };
  const circle = (x, y, r, cls, hit, selected) => {
    const [sx, sy] = toScreen(x, y);
    const e = el('circle', { cx: sx, cy: sy, r, class: `handle ${cls}` });
    if (sameHit(hot, hit)) e.classList.add('hot');
    if (selected) e.classList.add('selected');
    o.append(e);
  };
  if (st.codes[0] === 0 && st.codes[1] === 0) {
    // Both curved sides straight: the side-midpoint handles take hold of whole sides.
    const sides = [2, 3, 0, 1];
    st.sideHandles.forEach(([x, y], k) => {
      const [sx, sy] = toScreen(x, y);
      const r = 4.5;
      const e = el('path', { d: `M${sx} ${sy - r}L${sx + r} ${sy}L${sx} ${sy + r}L${sx - r} ${sy}Z`, class: 'handle side-mid' });
      if (sameHit(hot, { grab: Grab.SideMidpoint, which: sides[k], index: -1 })) e.classList.add('hot');
      o.append(e);
    });
  }
  for (const side of [3, 2]) {
    const code = side === 3 ? st.codes[0] : st.codes[1];
    st.middles[side].forEach(([x, y], k) => {
      const index = code >= 2 ? k : -1;
      const sel = state.selected && state.selected.side === side && state.selected.index === index;
      circle(x, y, 4.5, 'middle', { grab: Grab.MiddleHandle, which: side, index }, sel);
    });
  }
  st.corners.forEach(([x, y], k) => square(x, y, 4.5, 'corner', { grab: Grab.Corner, which: k, index: -1 }));
}

// ---- Bending.

function liveTolerance(pixels) {
  return pixels / state.view.zoom;
}

function bendNow(pixels) {
  if (!state.art) return null;
  const tol = liveTolerance(pixels);
  const t0 = performance.now();
  const bent = state.engine.bendPaths(tol, toolDecimals(tol));
  const t1 = performance.now();
  state.live.update(bent);
  const t2 = performance.now();
  const s = state.stats;
  s.bendMs.push(t1 - t0);
  s.drawMs.push(t2 - t1);
  if (s.bendMs.length > 600) {
    s.bendMs.shift();
    s.drawMs.shift();
  }
  state.lastTolerance = tol;
  return { tol, limited: bent.limited, bendMs: t1 - t0, drawMs: t2 - t1 };
}

function requestBend(pixels) {
  state.pendingPixels = pixels;
  if (state.frameRequested) return;
  state.frameRequested = true;
  requestAnimationFrame((time) => {
    state.frameRequested = false;
    state.stats.frames.push(time);
    if (state.stats.frames.length > 600) state.stats.frames.shift();
    bendNow(state.pendingPixels);
    drawOverlay();
  });
}

function refresh(pixels = IDLE_PIXELS) {
  syncControls();
  showValidity();
  drawOverlay();
  requestBend(pixels);
}

// ---- History: envelope records with the preset controls that made them.

function snapshot() {
  return { record: state.engine.record(), preset: ui.preset.value, bend: ui.bend.value };
}

function sameSnapshot(a, b) {
  if (!a || !b || !a.record || !b.record || a.record.length !== b.record.length) return false;
  return a.record.every((v, i) => v === b.record[i]);
}

function remember(before) {
  if (sameSnapshot(before, snapshot())) return;
  const h = state.history;
  h.undo.push(before);
  if (h.undo.length > HISTORY_LIMIT) h.undo.shift();
  h.redo.length = 0;
  syncControls();
}

function restore(s) {
  const problem = state.engine.readRecord(s.record, false);
  if (problem) {
    say(`Cannot restore that state: ${problem}`, 'error');
    return false;
  }
  ui.preset.value = s.preset;
  ui.bend.value = s.bend;
  ui.bendValue.textContent = Number(s.bend).toFixed(2);
  return true;
}

function undo() {
  const h = state.history;
  if (!state.art || h.undo.length === 0) return;
  const now = snapshot();
  if (restore(h.undo[h.undo.length - 1])) {
    h.undo.pop();
    h.redo.push(now);
    state.selected = null;
    refresh();
    say('Undone.');
  }
}

function redo() {
  const h = state.history;
  if (!state.art || h.redo.length === 0) return;
  const now = snapshot();
  if (restore(h.redo[h.redo.length - 1])) {
    h.redo.pop();
    h.undo.push(now);
    state.selected = null;
    refresh();
    say('Redone.');
  }
}

// ---- Controls.

function kindOf(code) {
  if (code === 1 || code === -1) return 'arc';
  return code >= 2 ? 'general' : 'straight';
}

function syncControls() {
  const open = !!state.art;
  for (const id of ['preset', 'bend', 'kind-3', 'kind-2', 'save-envelope', 'export-svg',
    'zoom-in', 'zoom-out', 'zoom-fit']) {
    $(id).disabled = !open;
  }
  $('load-envelope').disabled = !open;
  $('undo').disabled = !open || state.history.undo.length === 0;
  $('redo').disabled = !open || state.history.redo.length === 0;
  if (!open) {
    for (const id of ['add-3', 'remove-3', 'add-2', 'remove-2']) $(id).disabled = true;
    return;
  }
  const [code3, code2] = state.engine.state().codes;
  for (const [side, code] of [[3, code3], [2, code2]]) {
    $(`kind-${side}`).value = kindOf(code);
    $(`add-${side}`).disabled = code < 2;
    $(`remove-${side}`).disabled = code <= 2;
  }
}

function applyPreset(remembering) {
  const before = snapshot();
  if (!state.engine.preset(ui.preset.value, Number(ui.bend.value))) {
    say(`The preset ${ui.preset.value} cannot be built over this artwork's box.`, 'error');
    return;
  }
  ui.bendValue.textContent = Number(ui.bend.value).toFixed(2);
  state.selected = null;
  if (remembering) remember(before);
  refresh();
}

function setSideKind(side, kind) {
  const before = snapshot();
  const current = state.engine.code(side);
  if (kindOf(current) === kind) return true;
  const code = kind === 'straight' ? 0 : kind === 'arc' ? 1 : 2;
  if (!state.engine.setSideCode(side, code)) {
    say(`The ${side === 3 ? 'top' : 'bottom'} side cannot become ${kind}.`, 'error');
    syncControls();
    return false;
  }
  state.selected = null;
  remember(before);
  refresh();
  say(`The ${side === 3 ? 'top' : 'bottom'} side is now ${kind}.`);
  return true;
}

function addHandle(side, at) {
  const eng = state.engine;
  if (eng.code(side) < 2) return -1;
  let point = at;
  if (!point) {
    // In the middle of the widest gap between the side's handles, on the side itself.
    const st = eng.state();
    const s = side === 3 ? [st.corners[2], st.corners[3]] : [st.corners[0], st.corners[1]];
    const cx = s[1][0] - s[0][0], cy = s[1][1] - s[0][1];
    const len2 = cx * cx + cy * cy || 1;
    const along = (p) => ((p[0] - s[0][0]) * cx + (p[1] - s[0][1]) * cy) / len2;
    const knots = [0, ...st.middles[side].map(along).sort((a, b) => a - b), 1];
    let best = 0;
    for (let i = 1; i < knots.length; ++i) if (knots[i] - knots[i - 1] > knots[best + 1] - knots[best]) best = i - 1;
    const t = (knots[best] + knots[best + 1]) / 2;
    const samples = 96;
    const pts = eng.sidePoints(side, samples);
    const k = Math.round(Math.min(Math.max(t, 0), 1) * samples);
    point = [pts[2 * k], pts[2 * k + 1]];
  }
  const before = snapshot();
  const index = eng.addHandle(side, point[0], point[1]);
  if (index < 0) {
    say('No middle handle can be added there.', 'error');
    return -1;
  }
  state.selected = { side, index };
  remember(before);
  refresh();
  say(`Added middle handle ${index + 1} to the ${side === 3 ? 'top' : 'bottom'} side.`);
  return index;
}

function removeHandle(side, index) {
  const eng = state.engine;
  const code = eng.code(side);
  if (code < 2) return false;
  if (code <= 2) {
    say('A general side keeps at least two middle handles; make it an arc or straight instead.', 'error');
    return false;
  }
  const i = index ?? (state.selected && state.selected.side === side ? state.selected.index : Math.floor(code / 2));
  const before = snapshot();
  if (!eng.removeHandle(side, i)) {
    say('That middle handle cannot be removed.', 'error');
    return false;
  }
  state.selected = null;
  remember(before);
  refresh();
  say(`Removed middle handle ${i + 1} of the ${side === 3 ? 'top' : 'bottom'} side.`);
  return true;
}

// ---- Files.

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function baseName() {
  return state.fileName.replace(/\.svg$/i, '');
}

/** Opens SVG text; on bad input shows why and keeps what was open. */
function openSvg(text, name) {
  let art;
  try {
    art = readSvg(text, name);
  } catch (e) {
    if (!(e instanceof ArtworkError)) throw e;
    say(`Cannot open ${name}: ${e.message}`, 'error');
    return false;
  }
  state.engine.setArtwork(art.shapes.map((s) => ({ subpaths: s.subpaths, frame: invert(s.toRoot) })));
  state.engine.setBox(art.box);
  state.art = art;
  state.fileName = name;
  if (state.live) state.live.detach();
  state.live = new LiveArtwork(art, ui.art, ui.original);
  state.history = { undo: [], redo: [] };
  state.selected = null;
  ui.dropHint.hidden = true;
  state.engine.preset(ui.preset.value, Number(ui.bend.value));
  fitView();
  refresh();
  const notes = art.warnings.length ? ` ${art.warnings.length} element(s) left as they are: ${art.warnings[0]}${art.warnings.length > 1 ? ' …' : ''}` : '';
  say(`Opened ${name}: ${art.shapes.length} shapes, ${art.segmentCount} segments.${notes}`);
  return true;
}

async function openFile(file) {
  if (!file) return false;
  let text;
  try {
    text = await file.text();
  } catch (e) {
    say(`Cannot read ${file.name}: ${e.message}`, 'error');
    return false;
  }
  return openSvg(text, file.name);
}

function loadRecord(bytes, name) {
  if (!state.art) return false;
  const before = snapshot();
  const problem = state.engine.readRecord(bytes, true);
  if (problem) {
    say(`Cannot load ${name}: ${problem}. The envelope is unchanged.`, 'error');
    return false;
  }
  state.selected = null;
  remember(before);
  refresh();
  say(`Loaded the envelope ${name}.`);
  return true;
}

function saveRecord() {
  const bytes = state.engine.record();
  if (!bytes) {
    say('This envelope cannot be stored as a record.', 'error');
    return null;
  }
  download(bytes, `${baseName()}.qdx`, 'application/octet-stream');
  say(`Saved the envelope (${bytes.length} bytes).`);
  return bytes;
}

function exportText() {
  const tol = state.art.tolerance;
  const bent = state.engine.bend(tol * 0.75);
  const text = exportBent(state.art, bent, tol);
  // The live copy goes back to the view's own tolerance.
  requestBend(IDLE_PIXELS);
  return { text, limited: bent.limited };
}

function exportSvg() {
  const { text, limited } = exportText();
  download(text, `${baseName()}-bent.svg`, 'image/svg+xml');
  say(`Exported ${baseName()}-bent.svg${limited ? ` (${limited} subpath(s) reached the subdivision limit)` : ''}.`);
  return text;
}

// ---- Pointer.

function pointerAt(ev) {
  const r = ui.canvas.getBoundingClientRect();
  return [ev.clientX - r.left, ev.clientY - r.top];
}

function describe(hit) {
  const sideName = (k) => ['left', 'right', 'bottom', 'top'][k];
  switch (hit.grab) {
    case Grab.Corner: return `corner ${hit.which}`;
    case Grab.MiddleHandle:
      return hit.index >= 0 ? `middle handle ${hit.index + 1} of the ${sideName(hit.which)} side`
        : `the ${sideName(hit.which)} arc's middle handle`;
    case Grab.SideMidpoint: return `the ${sideName(hit.which)} side (its midpoint handle)`;
    case Grab.Side: return `the ${sideName(hit.which)} side`;
    case Grab.MoveBox: return 'the move box: drag to move the whole envelope';
    default: return '';
  }
}

function cursorFor(hit) {
  switch (hit.grab) {
    case Grab.Corner: return 'crosshair';
    case Grab.MiddleHandle: return 'pointer';
    case Grab.SideMidpoint:
    case Grab.Side: return hit.which >= 2 ? 'ns-resize' : 'ew-resize';
    case Grab.MoveBox: return 'move';
    default: return 'grab';
  }
}

function probeAt(sx, sy) {
  const [wx, wy] = toWorld(sx, sy);
  return state.engine.probe(wx, wy, HIT_PIXELS / state.view.zoom);
}

function hover(sx, sy) {
  const hit = probeAt(sx, sy);
  const changed = !sameHit(hit, state.hot);
  state.hot = hit;
  ui.canvas.style.cursor = cursorFor(hit);
  ui.under.textContent = describe(hit);
  if (changed) drawOverlay();
  return hit;
}

function onPointerDown(ev) {
  if (!state.art) return;
  const [sx, sy] = pointerAt(ev);
  ui.canvas.setPointerCapture(ev.pointerId);
  if (ev.button === 0 && !ev.getModifierState('Space')) {
    const hit = probeAt(sx, sy);
    if (hit.grab !== Grab.None) {
      state.engine.grab();
      state.drag = { mode: 'edit', last: [sx, sy], before: snapshot(), hit, moved: false };
      if (hit.grab === Grab.MiddleHandle && hit.index >= 0) state.selected = { side: hit.which, index: hit.index };
      ui.canvas.style.cursor = hit.grab === Grab.MoveBox ? 'grabbing' : cursorFor(hit);
      drawOverlay();
      return;
    }
  }
  state.drag = { mode: 'pan', last: [sx, sy] };
  ui.canvas.style.cursor = 'grabbing';
}

function onPointerMove(ev) {
  if (!state.art) return;
  const [sx, sy] = pointerAt(ev);
  const d = state.drag;
  if (!d) {
    hover(sx, sy);
    return;
  }
  const dx = sx - d.last[0], dy = sy - d.last[1];
  d.last = [sx, sy];
  if (d.mode === 'pan') {
    state.view.x += dx;
    state.view.y += dy;
    applyView();
    return;
  }
  if (dx === 0 && dy === 0) return;
  state.engine.dragBy(dx / state.view.zoom, dy / state.view.zoom);
  d.moved = true;
  showValidity();
  requestBend(LIVE_PIXELS);
}

function onPointerUp(ev) {
  const d = state.drag;
  if (!d) return;
  state.drag = null;
  if (ui.canvas.hasPointerCapture(ev.pointerId)) ui.canvas.releasePointerCapture(ev.pointerId);
  if (d.mode === 'edit') {
    state.engine.release();
    if (d.moved) {
      remember(d.before);
      refresh();
    }
  }
  const [sx, sy] = pointerAt(ev);
  hover(sx, sy);
}

function onDoubleClick(ev) {
  if (!state.art) return;
  const [sx, sy] = pointerAt(ev);
  const hit = probeAt(sx, sy);
  if ((hit.grab === Grab.Side || hit.grab === Grab.MiddleHandle) && (hit.which === 2 || hit.which === 3)
    && state.engine.code(hit.which) >= 2 && hit.grab === Grab.Side) {
    addHandle(hit.which, toWorld(sx, sy));
  }
}

// ---- Wiring.

function wire() {
  const c = ui.canvas;
  c.addEventListener('pointerdown', onPointerDown);
  c.addEventListener('pointermove', onPointerMove);
  c.addEventListener('pointerup', onPointerUp);
  c.addEventListener('pointercancel', onPointerUp);
  c.addEventListener('dblclick', onDoubleClick);
  c.addEventListener('wheel', (ev) => {
    if (!state.art) return;
    ev.preventDefault();
    const [sx, sy] = pointerAt(ev);
    zoomAbout(Math.exp(-ev.deltaY * 0.0015), sx, sy);
  }, { passive: false });
  $('zoom-in').onclick = () => zoomAbout(1.25, c.clientWidth / 2, c.clientHeight / 2);
  $('zoom-out').onclick = () => zoomAbout(0.8, c.clientWidth / 2, c.clientHeight / 2);
  $('zoom-fit').onclick = () => { fitView(); requestBend(IDLE_PIXELS); };

  $('open-svg').onchange = async (ev) => { await openFile(ev.target.files[0]); ev.target.value = ''; };
  $('load-envelope').onchange = async (ev) => {
    const f = ev.target.files[0];
    ev.target.value = '';
    if (f) loadRecord(new Uint8Array(await f.arrayBuffer()), f.name);
  };
  $('save-envelope').onclick = saveRecord;
  $('export-svg').onclick = exportSvg;
  $('undo').onclick = undo;
  $('redo').onclick = redo;
  ui.preset.onchange = () => applyPreset(true);
  ui.bend.addEventListener('pointerdown', () => { state.bendBefore = snapshot(); });
  ui.bend.addEventListener('keydown', () => { state.bendBefore ??= snapshot(); });
  ui.bend.oninput = () => {
    state.bendBefore ??= snapshot();
    if (state.engine.preset(ui.preset.value, Number(ui.bend.value))) {
      ui.bendValue.textContent = Number(ui.bend.value).toFixed(2);
      state.selected = null;
      showValidity();
      drawOverlay();
      requestBend(LIVE_PIXELS);
    }
  };
  ui.bend.onchange = () => {
    const before = state.bendBefore ?? snapshot();
    state.bendBefore = null;
    applyPreset(false);
    remember(before);
  };
  for (const side of [3, 2]) {
    $(`kind-${side}`).onchange = (ev) => setSideKind(side, ev.target.value);
    $(`add-${side}`).onclick = () => addHandle(side);
    $(`remove-${side}`).onclick = () => removeHandle(side);
  }
  window.addEventListener('keydown', (ev) => {
    if (ev.target instanceof HTMLInputElement || ev.target instanceof HTMLSelectElement) return;
    const mod = ev.ctrlKey || ev.metaKey;
    if (mod && ev.key.toLowerCase() === 'z') {
      ev.preventDefault();
      if (ev.shiftKey) redo(); else undo();
    } else if (mod && ev.key.toLowerCase() === 'y') {
      ev.preventDefault();
      redo();
    } else if ((ev.key === 'Delete' || ev.key === 'Backspace') && state.selected) {
      removeHandle(state.selected.side, state.selected.index);
    }
  });
  const stage = ui.stage;
  stage.addEventListener('dragover', (ev) => { ev.preventDefault(); stage.classList.add('dropping'); });
  stage.addEventListener('dragleave', () => stage.classList.remove('dropping'));
  stage.addEventListener('drop', (ev) => {
    ev.preventDefault();
    stage.classList.remove('dropping');
    const file = ev.dataTransfer && ev.dataTransfer.files[0];
    if (file) openFile(file);
  });
  window.addEventListener('resize', () => drawOverlay());
}

// What the browser tests and the frame-budget measurement use.
function testHooks() {
  return {
    ready: true,
    openSvg,
    openFile,
    state: () => state.engine.state(),
    box: () => state.art && { ...state.art.box },
    tolerance: () => state.art && state.art.tolerance,
    view: () => ({ ...state.view }),
    toScreen: (x, y) => {
      const r = ui.canvas.getBoundingClientRect();
      const [sx, sy] = toScreen(x, y);
      return [sx + r.left, sy + r.top];
    },
    record: () => Array.from(state.engine.record()),
    loadRecord: (bytes, name = 'record') => loadRecord(new Uint8Array(bytes), name),
    exportText: () => exportText().text,
    saveRecord,
    exportSvg,
    undo,
    redo,
    history: () => ({ undo: state.history.undo.length, redo: state.history.redo.length }),
    setSideKind,
    addHandle,
    removeHandle,
    message: () => ({ text: ui.message.textContent, error: ui.message.className === 'error' }),
    validity: () => ({ ...state.engine.validity(), text: ui.validity.textContent }),
    livePaths: () => state.live.paths(),
    bendNow,
    dragBy: (dx, dy) => state.engine.dragBy(dx, dy),
    probe: (x, y, tol) => state.engine.probe(x, y, tol),
    grab: () => state.engine.grab(),
    release: () => state.engine.release(),
    stats: () => JSON.parse(JSON.stringify(state.stats)),
    resetStats: () => { state.stats = { frames: [], bendMs: [], drawMs: [] }; },
    lastTolerance: () => state.lastTolerance,
    // Milliseconds per call of the library's bend alone, and with the path data written.
    timeBend: (tol, n = 20) => {
      const t0 = performance.now();
      for (let k = 0; k < n; ++k) state.engine.bend(tol);
      const t1 = performance.now();
      for (let k = 0; k < n; ++k) state.engine.bendPaths(tol, toolDecimals(tol));
      const t2 = performance.now();
      return { bend: (t1 - t0) / n, withPaths: (t2 - t1) / n };
    },
  };
}

async function start() {
  syncControls();
  say('Loading the geometry module…');
  try {
    state.engine = await Engine.load();
  } catch (e) {
    say(`The geometry module did not load: ${e.message}`, 'error');
    return;
  }
  for (const name of state.engine.presets) {
    ui.preset.append(new Option(name, name, name === 'arch', name === 'arch'));
  }
  wire();
  syncControls();
  say('Open an SVG file (or drop one on the page).');
  window.quadrixEditor = testHooks();
}

start();
