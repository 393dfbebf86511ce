// SPDX-License-Identifier: MIT
// The bent artwork: the live copy on the page, and the exported document written as the tool
// writes it (each shape a path in its own coordinates, the root's view grown to show it).

import { GEOMETRY_ATTRIBUTES, SHAPE_MARK, SVG_NS, cubicsBounds, invert, maxStretch } from './artwork.js';

const SODIPODI_NS = 'http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd';
const INKSCAPE_NS = 'http://www.inkscape.org/namespaces/inkscape';
// Root attributes that place the document, not style its content.
const ROOT_PLACEMENT = new Set(['width', 'height', 'viewBox', 'preserveAspectRatio', 'x', 'y', 'version', 'baseProfile']);

/** Decimals the tool writes for a tolerance: two finer than it, at most 12. */
export function toolDecimals(tol) {
  if (!(tol > 0) || !Number.isFinite(tol)) return 12;
  return Math.min(Math.max(Math.ceil(-Math.log10(tol)) + 2, 0), 12);
}

/** v with at most decimals decimals, no trailing zeros, never "-0" (as the tool writes). */
export function formatNumber(v, decimals) {
  let s = v.toFixed(Math.min(Math.max(decimals, 0), 12));
  if (s.includes('.')) s = s.replace(/0+$/, '').replace(/\.$/, '');
  return s === '-0' ? '0' : s;
}

// Walks the bent data shape by shape: calls each(shapeIndex, subpaths) with, per subpath,
// { start: offset of its start point in data, count, closed }.
function forEachShape(art, bent, each) {
  let sub = 0;
  let at = 0;
  art.shapes.forEach((s, i) => {
    const subs = [];
    for (const src of s.subpaths) {
      const count = bent.counts[sub++];
      subs.push({ start: at, count, closed: src.closed });
      at += 2 + 6 * count;
    }
    each(i, subs);
  });
}

// Path data for one shape: its bent subpaths mapped by m (root to the shape's own frame).
function pathData(data, subs, m, num) {
  let d = '';
  for (const { start, count, closed } of subs) {
    let i = start;
    const x = data[i], y = data[i + 1];
    d += `${d ? ' ' : ''}M ${num(m[0] * x + m[2] * y + m[4])} ${num(m[1] * x + m[3] * y + m[5])}`;
    i += 2;
    for (let k = 0; k < count; ++k, i += 6) {
      d += ' C';
      for (let j = 0; j < 6; j += 2) {
        const px = data[i + j], py = data[i + j + 1];
        d += ` ${num(m[0] * px + m[2] * py + m[4])} ${num(m[1] * px + m[3] * py + m[5])}`;
      }
    }
    if (closed) d += ' Z';
  }
  return d;
}

function sourceData(subpaths) {
  let d = '';
  const n = (v) => Math.round(v * 100) / 100;
  for (const s of subpaths) {
    d += `M${n(s.start[0])} ${n(s.start[1])}`;
    for (const c of s.cubics) d += `C${n(c[1][0])} ${n(c[1][1])} ${n(c[2][0])} ${n(c[2][1])} ${n(c[3][0])} ${n(c[3][1])}`;
    if (s.closed) d += 'Z';
  }
  return d;
}

// Whether every subpath lies on one straight line (its fill covers no area).
function coversNoArea(subpaths) {
  for (const sub of subpaths) {
    const pts = [sub.start, ...sub.cubics.flat()];
    let far = sub.start;
    const dist = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1]);
    for (const p of pts) if (dist(p, sub.start) > dist(far, sub.start)) far = p;
    const dx = far[0] - sub.start[0], dy = far[1] - sub.start[1];
    const len = Math.hypot(dx, dy);
    for (const p of pts) {
      if (Math.abs(dx * (p[1] - sub.start[1]) - dy * (p[0] - sub.start[0])) > 1e-9 * len * len) return false;
    }
  }
  return true;
}

// el renamed to path (its prefix kept), attributes and children carried over.
function renamedToPath(el) {
  if (el.localName === 'path') return el;
  const path = el.ownerDocument.createElementNS(SVG_NS, el.prefix ? `${el.prefix}:path` : 'path');
  for (const a of Array.from(el.attributes)) path.setAttributeNodeNS(a.cloneNode(true));
  while (el.firstChild) path.append(el.firstChild);
  el.replaceWith(path);
  return path;
}

// d where the first geometry attribute stood, every geometry attribute removed.
function setGeometry(el, d) {
  const attrs = Array.from(el.attributes);
  const first = attrs.findIndex((a) => !a.namespaceURI && GEOMETRY_ATTRIBUTES.includes(a.localName));
  for (const a of attrs) el.removeAttributeNode(a);
  let placed = false;
  attrs.forEach((a, i) => {
    if (!a.namespaceURI && GEOMETRY_ATTRIBUTES.includes(a.localName)) {
      if (i === first) {
        el.setAttribute('d', d);
        placed = true;
      }
      return;
    }
    el.setAttributeNodeNS(a);
  });
  if (!placed) el.setAttribute('d', d);
}

// Editors rebuild a shape from its own parameters when they open the file: kept, they would
// undo the bend.
function dropEditorAttributes(el) {
  for (const a of Array.from(el.attributes)) {
    const drop = (a.namespaceURI === SODIPODI_NS && !['insensitive', 'role', 'label'].includes(a.localName))
      || (a.namespaceURI === INKSCAPE_NS && (['path-effect', 'original-d', 'original', 'radius', 'href',
        'flatsided', 'rounded', 'randomized'].includes(a.localName)
        || a.localName.startsWith('connector-') || a.localName.startsWith('connection-')));
    if (drop) el.removeAttributeNode(a);
  }
}

function setFillNone(el) {
  if (el.style) el.style.removeProperty('fill');
  el.setAttribute('fill', 'none');
}

/** The bent copy shown on the page: one live path per bent shape, rewritten every frame. */
export class LiveArtwork {
  constructor(art, container, original) {
    this.art = art;
    this.container = container;
    this.group = document.createElementNS(SVG_NS, 'g');
    for (const a of Array.from(art.root.attributes)) {
      if (!a.namespaceURI && !ROOT_PLACEMENT.has(a.localName)) this.group.setAttribute(a.name, a.value);
    }
    for (const child of Array.from(art.root.childNodes)) this.group.append(document.importNode(child, true));
    // A relative image address names a file beside the drawing, which the page cannot reach,
    // and so does a clone of another file's element (a use left unexpanded): the live copy
    // leaves them out (the export keeps them).
    const unreachable = (el, v) => (el.localName === 'use' ? !v.startsWith('#') : !/^(data|blob|https?):/i.test(v));
    for (const el of Array.from(this.group.querySelectorAll('image, feImage, use'))) {
      for (const name of ['href', 'xlink:href']) {
        const v = el.getAttribute(name);
        if (v !== null && unreachable(el, v.trim())) el.removeAttribute(name);
      }
    }
    this.elements = [];
    for (const e of Array.from(this.group.querySelectorAll(`[${SHAPE_MARK}]`))) {
      const i = Number(e.getAttribute(SHAPE_MARK));
      const path = renamedToPath(e);
      setGeometry(path, '');
      if (art.shapes[i].kind === 'line' || coversNoArea(art.shapes[i].subpaths)) setFillNone(path);
      this.elements[i] = path;
    }
    this.inverse = art.shapes.map((s) => invert(s.toRoot));
    container.replaceChildren(this.group);
    this.original = original;
    original.setAttribute('d', sourceData(art.shapes.flatMap((s) => s.subpaths)));
  }

  detach() {
    this.group.remove();
    this.original.setAttribute('d', '');
  }

  /** Writes the bend (Engine.bendPaths) into the live paths. */
  update(bent) {
    let sub = 0;
    this.art.shapes.forEach((s, i) => {
      const first = sub;
      sub += s.subpaths.length;
      const e = this.elements[i];
      if (!e || sub === first) return;
      const from = first === 0 ? 0 : bent.ends[first - 1] + 1;
      e.setAttribute('d', bent.text.substring(from, bent.ends[sub - 1]));
    });
  }

  /** The live path data: [{ id, d, toRoot }], one per bent shape. */
  paths() {
    return this.elements.map((e, i) => ({ id: e.id, d: e.getAttribute('d'), toRoot: this.art.shapes[i].toRoot }));
  }
}

// The root's view grown to show the bent artwork, with the margins the artwork had (as the tool).
function fitView(root, art, bentBox) {
  const view = art.page;
  if (!view || !art.bounds || !bentBox) return;
  const a = art.bounds;
  const margin = (gap) => (Number.isFinite(gap) && gap > 0 ? gap : 0);
  const left = Math.min(view.x0, bentBox.x0 - margin(a.x0 - view.x0));
  const top = Math.min(view.y0, bentBox.y0 - margin(a.y0 - view.y0));
  const right = Math.max(view.x1, bentBox.x1 + margin(view.x1 - a.x1));
  const bottom = Math.max(view.y1, bentBox.y1 + margin(view.y1 - a.y1));
  if (!(left < view.x0 || top < view.y0 || right > view.x1 || bottom > view.y1)
    || !Number.isFinite(right - left) || !Number.isFinite(bottom - top)) {
    return;
  }
  const decimals = Math.min(Math.max(Math.ceil(-Math.log10(Math.max(right - left, bottom - top) * 1e-4)), 0), 12);
  const unit = 10 ** -decimals;
  const n0 = Math.floor(left / unit + 0.01), m0 = Math.floor(top / unit + 0.01);
  const n1 = Math.ceil(right / unit - 0.01), m1 = Math.ceil(bottom / unit - 0.01);
  const x0 = n0 * unit, y0 = m0 * unit, x1 = n1 * unit, y1 = m1 * unit;
  if (![x0, y0, x1, y1].every(Number.isFinite)) return;
  const box = [x0, y0, (n1 - n0) * unit, (m1 - m0) * unit].map((v) => formatNumber(v, decimals)).join(' ');
  const units = { 1: '', 5: 'px', 6: 'cm', 7: 'mm', 8: 'in', 9: 'pt', 10: 'pc' };
  const scaleLength = (name, factor) => {
    if (!root.hasAttribute(name)) return;
    const len = root[name].baseVal;
    const unitText = units[len.unitType];
    if (unitText === undefined) return; // relative sizes stay
    root.setAttribute(name, formatNumber(len.valueInSpecifiedUnits * factor, 6) + unitText);
  };
  scaleLength('width', (x1 - x0) / (view.x1 - view.x0));
  scaleLength('height', (y1 - y0) / (view.y1 - view.y0));
  root.setAttribute('viewBox', box);
}

/** The bent document as text: bent (from Engine.bend at 3/4 of tol) written as the tool writes it. */
export function exportBent(art, bent, tol) {
  const doc = art.doc.cloneNode(true);
  const root = doc.documentElement;
  const marked = new Map();
  for (const e of Array.from(doc.querySelectorAll(`[${SHAPE_MARK}]`))) {
    marked.set(Number(e.getAttribute(SHAPE_MARK)), e);
    e.removeAttribute(SHAPE_MARK);
  }
  let bentBox = null;
  const data = bent.data;
  forEachShape(art, bent, (i, subs) => {
    const shape = art.shapes[i];
    let e = marked.get(i);
    if (!e) return;
    const decimals = toolDecimals(tol / Math.max(1, maxStretch(shape.toRoot)));
    const d = pathData(data, subs, invert(shape.toRoot), (v) => formatNumber(v, decimals));
    // The bent outline's box in the root's user space, for the view.
    const cubics = [];
    for (const { start, count } of subs) {
      let x = data[start], y = data[start + 1];
      if (count === 0) bentBox = cubicsBounds([x, y, x, y, x, y, x, y], bentBox);
      for (let k = 0, j = start + 2; k < count; ++k, j += 6) {
        cubics.push(x, y, data[j], data[j + 1], data[j + 2], data[j + 3], data[j + 4], data[j + 5]);
        x = data[j + 4];
        y = data[j + 5];
      }
    }
    if (shape.counts) bentBox = cubicsBounds(cubics, bentBox);
    setGeometry(e, d);
    dropEditorAttributes(e);
    if (shape.kind === 'line' || coversNoArea(shape.subpaths)) setFillNone(e);
    e = renamedToPath(e);
  });
  fitView(root, art, bentBox);
  // The document's own nodes one a line (comments before the root kept), as the tool writes.
  const serializer = new XMLSerializer();
  const parts = Array.from(doc.childNodes).map((n) => serializer.serializeToString(n));
  return `<?xml version="1.0" encoding="UTF-8"?>\n${parts.join('\n')}\n`;
}
