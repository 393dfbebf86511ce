// SPDX-License-Identifier: MIT
// Reads an SVG document with the browser's own DOM and turns its shapes into cubic subpaths in
// the root element's user space, fitted and cut the way quadrix-warp fits and cuts them.
//
// What is read: the root and its groups (g, a, and the first branch of a switch), each
// element's transform list (the DOM's own parsing), display and visibility, and the shapes
// path, rect, circle, ellipse, line, polyline and polygon. Path data goes through
// svg-pathdata (absolute commands, smooth forms written out); lengths and point lists through
// the SVG DOM. Each drawn <use> is first expanded into a copy of what it shows (clones.js).
// Content the page does not bend (text, images, foreign content) is left as it is and
// reported.

import { SVGPathData, SVGPathDataTransformer } from 'svg-pathdata';
import { expandUses } from './clones.js';

export const SVG_NS = 'http://www.w3.org/2000/svg';

/** Bad input: the message says what is wrong, for the page to show. */
export class ArtworkError extends Error {}

const SHAPES = new Set(['path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon']);
const CONTAINERS = new Set(['g', 'a', 'switch']);
// Elements that draw nothing where they stand.
const TEMPLATES = new Set([
  'defs', 'symbol', 'clipPath', 'mask', 'marker', 'pattern', 'linearGradient',
  'radialGradient', 'filter', 'style', 'script', 'title', 'desc', 'metadata', 'view',
  'cursor', 'font', 'font-face', 'animate', 'animateMotion', 'animateTransform', 'set',
]);
// Attributes that described a shape's old geometry, removed when it becomes a bent path.
export const GEOMETRY_ATTRIBUTES = [
  'd', 'x', 'y', 'width', 'height', 'rx', 'ry', 'cx', 'cy', 'r', 'x1', 'y1', 'x2', 'y2',
  'points', 'pathLength',
];
// Marks each bent shape of the parsed document; clones drop it.
export const SHAPE_MARK = 'data-quadrix-shape';

// ---- Affine maps: [a, b, c, d, e, f], a point (x, y) goes to (a x + c y + e, b x + d y + f).

export function multiply(m, n) {
  return [
    m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

export function invert(m) {
  const det = m[0] * m[3] - m[1] * m[2];
  return [
    m[3] / det, -m[1] / det, -m[2] / det, m[0] / det,
    (m[2] * m[5] - m[3] * m[4]) / det, (m[1] * m[4] - m[0] * m[5]) / det,
  ];
}

/** The largest stretch of m's linear part, as the tool computes it. */
export function maxStretch(m) {
  const [a, b, c, d] = m;
  const t = a * a + b * b + c * c + d * d;
  const det = a * d - b * c;
  const disc = Math.sqrt(Math.max(0, t * t - 4 * det * det));
  return Math.sqrt((t + disc) / 2);
}

function regular(m) {
  if (!m.every(Number.isFinite)) return false;
  const det = m[0] * m[3] - m[1] * m[2];
  const scale = Math.max(Math.abs(m[0]), Math.abs(m[1]), Math.abs(m[2]), Math.abs(m[3]));
  return Number.isFinite(det) && scale > 0 && Math.abs(det) > 1e-14 * scale * scale;
}

function ownTransform(el) {
  const list = el.transform && el.transform.baseVal;
  if (!list || list.numberOfItems === 0) return [1, 0, 0, 1, 0, 0];
  const t = list.consolidate();
  if (!t) return [1, 0, 0, 1, 0, 0];
  const m = t.matrix;
  return [m.a, m.b, m.c, m.d, m.e, m.f];
}

// ---- Outlines in an element's own coordinates: subpaths of line, quad, cubic and arc pieces.

function lengthOf(el, name, fallback) {
  const attr = el.getAttribute(name);
  if (attr === null) return fallback;
  const animated = el[name];
  const length = animated && animated.baseVal;
  if (!length || typeof length.unitType !== 'number') return fallback;
  const relative = [
    SVGLength.SVG_LENGTHTYPE_PERCENTAGE, SVGLength.SVG_LENGTHTYPE_EMS,
    SVGLength.SVG_LENGTHTYPE_EXS, SVGLength.SVG_LENGTHTYPE_UNKNOWN,
  ];
  if (relative.includes(length.unitType)) {
    throw new ArtworkError(`${name}="${attr}" is not an absolute length`);
  }
  return length.value;
}

function radii(el) {
  const one = (name) => {
    const attr = el.getAttribute(name);
    if (attr === null || attr.trim() === 'auto') return null;
    const v = lengthOf(el, name, 0);
    return v >= 0 ? v : null;
  };
  let rx = one('rx');
  let ry = one('ry');
  if (rx !== null && ry === null) ry = rx;
  else if (ry !== null && rx === null) rx = ry;
  return [rx ?? 0, ry ?? 0];
}

function arcTo(rx, ry, x, y) {
  return { type: 'A', rx, ry, rot: 0, large: false, sweep: true, x, y };
}

function rectOutline(x, y, w, h, rx, ry) {
  if (rx > 0 && ry > 0) {
    return [{
      start: [x + rx, y],
      closed: true,
      pieces: [
        { type: 'L', x: x + w - rx, y }, arcTo(rx, ry, x + w, y + ry),
        { type: 'L', x: x + w, y: y + h - ry }, arcTo(rx, ry, x + w - rx, y + h),
        { type: 'L', x: x + rx, y: y + h }, arcTo(rx, ry, x, y + h - ry),
        { type: 'L', x, y: y + ry }, arcTo(rx, ry, x + rx, y),
      ],
    }];
  }
  return [{
    start: [x, y],
    closed: true,
    pieces: [{ type: 'L', x: x + w, y }, { type: 'L', x: x + w, y: y + h }, { type: 'L', x, y: y + h }],
  }];
}

function ellipseOutline(cx, cy, rx, ry) {
  return [{
    start: [cx + rx, cy],
    closed: true,
    pieces: [
      arcTo(rx, ry, cx, cy + ry), arcTo(rx, ry, cx - rx, cy),
      arcTo(rx, ry, cx, cy - ry), arcTo(rx, ry, cx + rx, cy),
    ],
  }];
}

function polylineOutline(points, closed) {
  if (points.length === 0) return [];
  return [{
    start: points[0],
    closed,
    pieces: points.slice(1).map(([x, y]) => ({ type: 'L', x, y })),
  }];
}

function pathOutline(data) {
  let commands;
  try {
    commands = new SVGPathData(data)
      .toAbs()
      .normalizeST()
      .transform(SVGPathDataTransformer.NORMALIZE_HVZ(false, true, true, false)).commands;
  } catch (e) {
    throw new ArtworkError(`malformed path data: ${e.message}`);
  }
  const subpaths = [];
  let current = null;
  let at = [0, 0];
  let subStart = [0, 0];
  const open = (p) => {
    current = { start: p, closed: false, pieces: [] };
    subpaths.push(current);
  };
  for (const c of commands) {
    if (c.type === SVGPathData.MOVE_TO) {
      at = [c.x, c.y];
      subStart = at;
      open(at);
      continue;
    }
    if (c.type === SVGPathData.CLOSE_PATH) {
      if (current) current.closed = true;
      at = subStart;
      current = null;
      continue;
    }
    if (!current) open(subStart); // drawing after a closepath starts where that subpath did
    switch (c.type) {
      case SVGPathData.LINE_TO:
        current.pieces.push({ type: 'L', x: c.x, y: c.y });
        break;
      case SVGPathData.QUAD_TO:
        current.pieces.push({ type: 'Q', x1: c.x1, y1: c.y1, x: c.x, y: c.y });
        break;
      case SVGPathData.CURVE_TO:
        current.pieces.push({ type: 'C', x1: c.x1, y1: c.y1, x2: c.x2, y2: c.y2, x: c.x, y: c.y });
        break;
      case SVGPathData.ARC:
        current.pieces.push({
          type: 'A', rx: c.rX, ry: c.rY, rot: c.xRot, large: !!c.lArcFlag,
          sweep: !!c.sweepFlag, x: c.x, y: c.y,
        });
        break;
      default:
        throw new ArtworkError(`malformed path data: unexpected command ${c.type}`);
    }
    at = [c.x, c.y];
  }
  return subpaths;
}

function outlineOf(el, kind) {
  switch (kind) {
    case 'path':
      return pathOutline(el.getAttribute('d') ?? '');
    case 'rect': {
      const x = lengthOf(el, 'x', 0), y = lengthOf(el, 'y', 0);
      const w = lengthOf(el, 'width', 0), h = lengthOf(el, 'height', 0);
      const [rx, ry] = radii(el);
      return w > 0 && h > 0 ? rectOutline(x, y, w, h, Math.min(rx, w / 2), Math.min(ry, h / 2)) : [];
    }
    case 'circle': {
      const cx = lengthOf(el, 'cx', 0), cy = lengthOf(el, 'cy', 0), r = lengthOf(el, 'r', 0);
      return r > 0 ? ellipseOutline(cx, cy, r, r) : [];
    }
    case 'ellipse': {
      const cx = lengthOf(el, 'cx', 0), cy = lengthOf(el, 'cy', 0);
      const [rx, ry] = radii(el);
      return rx > 0 && ry > 0 ? ellipseOutline(cx, cy, rx, ry) : [];
    }
    case 'line': {
      const p = ['x1', 'y1', 'x2', 'y2'].map((n) => lengthOf(el, n, 0));
      return polylineOutline([[p[0], p[1]], [p[2], p[3]]], false);
    }
    default: {
      const list = el.points;
      const pts = [];
      for (let i = 0; i < list.numberOfItems; ++i) {
        const p = list.getItem(i);
        pts.push([p.x, p.y]);
      }
      return polylineOutline(pts, kind === 'polygon');
    }
  }
}

// ---- Elliptical arcs, with centre and angles found as SVG's implementation notes do.

function arcGeometry(x0, y0, a) {
  let rx = Math.abs(a.rx);
  let ry = Math.abs(a.ry);
  if (rx === 0 || ry === 0) return null; // a chord
  const phi = (a.rot * Math.PI) / 180;
  const cos = Math.cos(phi), sin = Math.sin(phi);
  const hx = (x0 - a.x) / 2, hy = (y0 - a.y) / 2;
  const x1 = cos * hx + sin * hy;
  const y1 = -sin * hx + cos * hy;
  const lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= Math.sqrt(lambda);
    ry *= Math.sqrt(lambda);
  }
  const num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  let coef = den > 0 ? Math.sqrt(Math.max(0, num / den)) : 0;
  if (a.large === a.sweep) coef = -coef;
  const cxp = (coef * rx * y1) / ry;
  const cyp = (-coef * ry * x1) / rx;
  const cx = cos * cxp - sin * cyp + (x0 + a.x) / 2;
  const cy = sin * cxp + cos * cyp + (y0 + a.y) / 2;
  const angle = (ux, uy, vx, vy) => Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  const theta = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  let sweep = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  if (!a.sweep && sweep > 0) sweep -= 2 * Math.PI;
  else if (a.sweep && sweep < 0) sweep += 2 * Math.PI;
  // The unit circle's map onto the ellipse: centre, then rotation times the radii.
  const u = [cos * rx, sin * rx, -sin * ry, cos * ry, cx, cy];
  return { u, theta, sweep, rx, ry };
}

function apply(m, x, y) {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

// The cubics of one arc: pieces of at most a quarter turn, as many as the largest ray (after
// the stretch) needs to stay within tol, the first and last ending on the arc's end points.
function arcCubics(x0, y0, a, g, stretch, tol, out) {
  const mostPieces = 4096;
  const radius = Math.max(g.rx, g.ry) * stretch;
  const quarter = Math.PI / 2;
  let turn = quarter;
  if (radius > 0 && tol > 0) {
    const ratio = tol / (2.7e-4 * radius);
    if (ratio < 1) turn = quarter * Math.pow(ratio, 1 / 6);
  }
  const pieces = Math.ceil(Math.abs(g.sweep) / turn - 1e-9);
  const n = !(pieces >= 1) ? 1 : pieces >= mostPieces ? mostPieces : pieces;
  const u = g.u;
  let last = null;
  for (let i = 0; i < n; ++i) {
    const a0 = g.theta + (g.sweep * i) / n;
    const a1 = g.theta + (g.sweep * (i + 1)) / n;
    const k = (4 / 3) * Math.tan((a1 - a0) / 4);
    let p0 = apply(u, Math.cos(a0), Math.sin(a0));
    let p3 = apply(u, Math.cos(a1), Math.sin(a1));
    const t0 = [u[0] * -Math.sin(a0) + u[2] * Math.cos(a0), u[1] * -Math.sin(a0) + u[3] * Math.cos(a0)];
    const t1 = [u[0] * -Math.sin(a1) + u[2] * Math.cos(a1), u[1] * -Math.sin(a1) + u[3] * Math.cos(a1)];
    const p1 = [p0[0] + t0[0] * k, p0[1] + t0[1] * k];
    const p2 = [p3[0] - t1[0] * k, p3[1] - t1[1] * k];
    p0 = i === 0 ? [x0, y0] : last;
    if (i === n - 1) p3 = [a.x, a.y];
    out.push([p0, p1, p2, p3]);
    last = p3;
  }
}

function lineCubic(a, b) {
  return [a, [a[0] + (b[0] - a[0]) / 3, a[1] + (b[1] - a[1]) / 3],
    [a[0] + (b[0] - a[0]) * (2 / 3), a[1] + (b[1] - a[1]) * (2 / 3)], b];
}

function same(p, q) {
  return p[0] === q[0] && p[1] === q[1];
}

/**
 * An outline as cubic subpaths in the frame after m: lines and quadratic pieces raised to
 * cubics exactly, arcs cut within tol (after m), zero-length pieces dropped, a closepath
 * with a closing line of some length made a last segment. Each subpath is
 * { start: [x, y], cubics: [[p0, p1, p2, p3], ...], closed }.
 */
export function toCubicSubpaths(outline, m, tol) {
  const stretch = maxStretch(m);
  const out = [];
  for (const sub of outline) {
    const cubics = [];
    let at = sub.start;
    for (const p of sub.pieces) {
      const end = [p.x, p.y];
      if (p.type === 'L') {
        if (!same(at, end)) cubics.push(lineCubic(at, end));
      } else if (p.type === 'Q') {
        const q1 = [p.x1, p.y1];
        if (!(same(at, q1) && same(q1, end))) {
          cubics.push([at, [at[0] + (q1[0] - at[0]) * (2 / 3), at[1] + (q1[1] - at[1]) * (2 / 3)],
            [end[0] + (q1[0] - end[0]) * (2 / 3), end[1] + (q1[1] - end[1]) * (2 / 3)], end]);
        }
      } else if (p.type === 'C') {
        const c1 = [p.x1, p.y1], c2 = [p.x2, p.y2];
        if (!(same(at, c1) && same(c1, c2) && same(c2, end))) cubics.push([at, c1, c2, end]);
      } else if (!same(at, end)) {
        const g = arcGeometry(at[0], at[1], p);
        if (g) arcCubics(at[0], at[1], p, g, stretch, tol, cubics);
        else cubics.push(lineCubic(at, end));
      }
      at = end;
    }
    if (sub.closed && !same(at, sub.start)) cubics.push(lineCubic(at, sub.start));
    out.push({
      start: apply(m, sub.start[0], sub.start[1]),
      cubics: cubics.map((c) => c.map(([x, y]) => apply(m, x, y))),
      closed: sub.closed,
    });
  }
  return out;
}

// ---- Exact bounds.

/** A box { x0, y0, x1, y1 }, or null for none. */
export function unionBox(a, b) {
  if (!a) return b;
  if (!b) return a;
  return {
    x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0),
    x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1),
  };
}

function extendBox(box, x, y) {
  if (!box) return { x0: x, y0: y, x1: x, y1: y };
  box.x0 = Math.min(box.x0, x);
  box.y0 = Math.min(box.y0, y);
  box.x1 = Math.max(box.x1, x);
  box.y1 = Math.max(box.y1, y);
  return box;
}

// Parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
function cubicExtrema(a, b, c, d) {
  const qa = -a + 3 * b - 3 * c + d;
  const qb = 2 * (a - 2 * b + c);
  const qc = b - a;
  const roots = [];
  if (Math.abs(qa) < 1e-12 * (Math.abs(qb) + Math.abs(qc) + 1e-300)) {
    if (qb !== 0) roots.push(-qc / qb);
  } else {
    const disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      const r = Math.sqrt(disc);
      roots.push((-qb + r) / (2 * qa), (-qb - r) / (2 * qa));
    }
  }
  return roots.filter((t) => t > 0 && t < 1);
}

/** The exact bounding box of cubic segments given as 8 numbers each in data. */
export function cubicsBounds(data, box = null) {
  for (let i = 0; i + 8 <= data.length; i += 8) {
    box = extendBox(box, data[i], data[i + 1]);
    box = extendBox(box, data[i + 6], data[i + 7]);
    for (const axis of [0, 1]) {
      const v = [data[i + axis], data[i + 2 + axis], data[i + 4 + axis], data[i + 6 + axis]];
      for (const t of cubicExtrema(...v)) {
        const s = 1 - t;
        const x = s * s * s * data[i] + 3 * s * s * t * data[i + 2] + 3 * s * t * t * data[i + 4] + t * t * t * data[i + 6];
        const y = s * s * s * data[i + 1] + 3 * s * s * t * data[i + 3] + 3 * s * t * t * data[i + 5] + t * t * t * data[i + 7];
        box = extendBox(box, x, y);
      }
    }
  }
  return box;
}

// The exact box of an outline after m, arcs as true arcs.
function outlineBounds(outline, m) {
  let box = null;
  const seg = [];
  for (const sub of outline) {
    let at = sub.start;
    const pieces = sub.closed ? [...sub.pieces, { type: 'L', x: sub.start[0], y: sub.start[1] }] : sub.pieces;
    if (pieces.length === 0) continue;
    for (const p of pieces) {
      const end = [p.x, p.y];
      let g = null;
      if (p.type === 'A' && !same(at, end)) g = arcGeometry(at[0], at[1], p);
      if (g) {
        const u = multiply(m, g.u);
        const e0 = apply(m, at[0], at[1]);
        const e1 = apply(m, end[0], end[1]);
        box = extendBox(box, e0[0], e0[1]);
        box = extendBox(box, e1[0], e1[1]);
        const lo = Math.min(g.theta, g.theta + g.sweep), hi = Math.max(g.theta, g.theta + g.sweep);
        for (const axis of [0, 1]) {
          const base = Math.atan2(u[2 + axis], u[axis]);
          for (let k = -4; k <= 4; ++k) {
            const th = base + k * Math.PI;
            if (th > lo && th < hi) {
              const q = apply(u, Math.cos(th), Math.sin(th));
              box = extendBox(box, q[0], q[1]);
            }
          }
        }
      } else {
        const c = p.type === 'C' ? [at, [p.x1, p.y1], [p.x2, p.y2], end]
          : p.type === 'Q' ? [at, [at[0] + (p.x1 - at[0]) * (2 / 3), at[1] + (p.y1 - at[1]) * (2 / 3)],
            [end[0] + (p.x1 - end[0]) * (2 / 3), end[1] + (p.y1 - end[1]) * (2 / 3)], end]
            : [at, at, end, end];
        seg.length = 0;
        for (const [x, y] of c) seg.push(...apply(m, x, y));
        box = cubicsBounds(seg, box);
      }
      at = end;
    }
  }
  return box;
}

// ---- The document.

function declared(el, name) {
  const fromStyle = el.style ? el.style.getPropertyValue(name) : '';
  if (fromStyle) return fromStyle.trim();
  return (el.getAttribute(name) ?? '').trim();
}

function pageView(root) {
  if (root.hasAttribute('viewBox')) {
    const v = root.viewBox.baseVal;
    if (v && v.width > 0 && v.height > 0) return { x0: v.x, y0: v.y, x1: v.x + v.width, y1: v.y + v.height };
    return null;
  }
  try {
    const w = lengthOf(root, 'width', 0);
    const h = lengthOf(root, 'height', 0);
    if (w > 0 && h > 0) return { x0: 0, y0: 0, x1: w, y1: h };
  } catch (e) {
    if (!(e instanceof ArtworkError)) throw e;
  }
  return null;
}

/** The default tolerance of the tool for a box: the smaller of 0.05 and 1e-4 of its diagonal. */
export function defaultTolerance(box) {
  return Math.min(0.05, 1e-4 * Math.hypot(box.w, box.h));
}

/** The envelope's box: the fitted bounds widened as the tool widens them. */
export function envelopeBox(bounds) {
  if (!bounds) return { x: 0, y: 0, w: 1, h: 1 };
  const box = { x: bounds.x0, y: bounds.y0, w: bounds.x1 - bounds.x0, h: bounds.y1 - bounds.y0 };
  const floor = Math.max(1e-3 * Math.max(box.w, box.h), 1e-6);
  if (box.w < floor) {
    box.x -= (floor - box.w) / 2;
    box.w = floor;
  }
  if (box.h < floor) {
    box.y -= (floor - box.h) / 2;
    box.h = floor;
  }
  const pad = 1e-7 * Math.max(box.w, box.h);
  box.x -= pad;
  box.y -= pad;
  box.w += 2 * pad;
  box.h += 2 * pad;
  return box;
}

/**
 * Reads an SVG document. Returns { doc, root, shapes, bounds, box, tolerance, warnings,
 * segmentCount }; each shape is { el, kind, toRoot, counts, subpaths, bounds }, its subpaths
 * cut for the tool's default tolerance. Throws ArtworkError for text that is not SVG, for a
 * <use> reference that recurses or copies too much, or for malformed path data (naming the
 * element).
 */
export function readSvg(text, name = 'the file') {
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  const error = doc.getElementsByTagName('parsererror')[0];
  if (error) {
    const detail = (error.textContent || '').split('\n').find((l) => l.trim()) || 'not well-formed XML';
    throw new ArtworkError(`${name} is not an SVG file: ${detail.trim()}`);
  }
  const root = doc.documentElement;
  if (!root || root.namespaceURI !== SVG_NS || root.localName !== 'svg') {
    throw new ArtworkError(`${name} is not an SVG file: its root element is <${root ? root.nodeName : '?'}>, not <svg>`);
  }
  const warnings = [];
  const shapes = [];
  const where = (el) => `<${el.localName}${el.id ? ` id="${el.id}"` : ''}>`;
  expandUses(doc, {
    warn: (el, text) => warnings.push(`${where(el)}: ${text}`),
    refuse: (el, text) => new ArtworkError(`${name}: ${where(el)}: ${text}`),
  });

  const walk = (el, toRoot, visible, holder) => {
    if (el.namespaceURI !== SVG_NS) return;
    const kind = el.localName;
    if (!holder && TEMPLATES.has(kind)) return;
    if (declared(el, 'display') === 'none') return;
    const visibility = declared(el, 'visibility');
    const shown = visibility === '' || visibility === 'inherit' ? visible : visibility === 'visible';
    const m = holder ? toRoot : multiply(toRoot, ownTransform(el));
    if (SHAPES.has(kind)) {
      if (!shown) return;
      if (!regular(m)) {
        warnings.push(`${where(el)}: left as it is: its transforms squash it flat`);
        return;
      }
      let outline;
      try {
        outline = outlineOf(el, kind);
      } catch (e) {
        if (!(e instanceof ArtworkError)) throw e;
        if (kind === 'path') throw new ArtworkError(`${name}: ${where(el)}: ${e.message}`);
        warnings.push(`${where(el)}: left as it is: ${e.message}`);
        return;
      }
      const bounds = outlineBounds(outline, m);
      if (!bounds) return; // draws nothing
      if (![bounds.x0, bounds.y0, bounds.x1, bounds.y1].every(Number.isFinite)) {
        warnings.push(`${where(el)}: left as it is: its coordinates overflow once placed`);
        return;
      }
      shapes.push({ el, kind, toRoot: m, outline, bounds, counts: true });
      return;
    }
    if (holder || CONTAINERS.has(kind)) {
      for (const child of el.children) {
        if (kind === 'switch' && !holder) {
          if (child.namespaceURI === SVG_NS && !child.hasAttribute('requiredExtensions')) {
            walk(child, m, shown, false);
            break;
          }
          continue;
        }
        walk(child, m, shown, false);
      }
      return;
    }
    if (!shown) return;
    if (kind === 'text') warnings.push(`${where(el)}: left as it is: text is not bent`);
    else if (kind === 'image') warnings.push(`${where(el)}: left as it is: a raster image is not bent`);
    else if (kind === 'use') return; // one that could not be expanded, reported then
    else warnings.push(`${where(el)}: left as it is: its content is not bent`);
  };
  walk(root, [1, 0, 0, 1, 0, 0], true, true);

  // The fit: the shapes on the page, or all of them when none is.
  const page = pageView(root);
  let onPage = null;
  let all = null;
  for (const s of shapes) {
    all = unionBox(all, s.bounds);
    const b = s.bounds;
    if (!page || (b.x0 <= page.x1 && b.x1 >= page.x0 && b.y0 <= page.y1 && b.y1 >= page.y0)) {
      onPage = unionBox(onPage, b);
    }
  }
  const bounds = onPage ?? all;
  const box = envelopeBox(bounds);
  const tolerance = defaultTolerance(box);
  let segmentCount = 0;
  shapes.forEach((s, i) => {
    s.subpaths = toCubicSubpaths(s.outline, s.toRoot, tolerance / 4);
    for (const sub of s.subpaths) segmentCount += sub.cubics.length;
    s.el.setAttribute(SHAPE_MARK, String(i));
  });
  return { doc, root, shapes, bounds, page, box, tolerance, warnings, segmentCount, name };
}
