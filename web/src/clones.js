// SPDX-License-Identifier: MIT
// Clones made real: each drawn <use> of a document becomes a group holding a copy of what it
// refers to, as quadrix-warp expands it, so that the copies bend with the rest and the bent
// document is written as the tool writes it.
//
// The group takes the use's attributes but its placement (href, x, y, width and height), and
// the transform of the use followed by translate(x, y). A symbol's content goes in an inner
// group mapping its viewBox onto the use's width and height (else the symbol's own, else the
// viewBox's size). Copies lose their ids, so that references keep naming the originals; the
// group keeps the use's. A use inside a copy is expanded in its turn. A reference to what
// holds it, or to an element being copied, is refused, as are references nested more than
// 32 deep and copies of more than 200,000 elements plus ten per element of the document.

const MAX_DEPTH = 32;
const MAX_COPIED = 200000;

// Elements whose content is drawn only where something refers to it.
const TEMPLATES = new Set([
  'defs', 'symbol', 'pattern', 'marker', 'clipPath', 'mask', 'linearGradient',
  'radialGradient', 'filter', 'style', 'script', 'metadata', 'title', 'desc', 'font',
  'font-face', 'cursor', 'view',
]);
const PLACEMENT = new Set(['x', 'y', 'width', 'height', 'href', 'transform']);
const SYMBOL_PLACEMENT = new Set([
  'id', 'viewBox', 'preserveAspectRatio', 'x', 'y', 'width', 'height', 'refX', 'refY',
]);

// v with at most 12 decimals, no trailing zeros, never "-0" (as the tool writes numbers).
function numberText(v) {
  let s = v.toFixed(12);
  if (s.includes('.')) s = s.replace(/0+$/, '').replace(/\.$/, '');
  return s === '-0' ? '0' : s;
}

// The value of length text in user units when it is an absolute length (a number, or px,
// in, cm, mm, pt, pc), else null. The SVG DOM judges the text and names its unit; its value
// is single precision, so the number itself is read again in double, as the tool reads it.
function absoluteLength(root, text) {
  if (text === null) return null;
  const length = root.createSVGLength();
  try {
    length.valueAsString = text.trim();
  } catch {
    return null;
  }
  const perUnit = {
    [SVGLength.SVG_LENGTHTYPE_NUMBER]: 1, [SVGLength.SVG_LENGTHTYPE_PX]: 1,
    [SVGLength.SVG_LENGTHTYPE_IN]: 96, [SVGLength.SVG_LENGTHTYPE_CM]: 96 / 2.54,
    [SVGLength.SVG_LENGTHTYPE_MM]: 96 / 25.4, [SVGLength.SVG_LENGTHTYPE_PT]: 96 / 72,
    [SVGLength.SVG_LENGTHTYPE_PC]: 16,
  }[length.unitType];
  return perUnit === undefined ? null : Number.parseFloat(text) * perUnit;
}

// The map [a, b, c, d, e, f] of a viewBox onto a w by h viewport under the element's
// preserveAspectRatio (by default xMidYMid meet).
function viewBoxMap(box, w, h, aspect) {
  const sx = w / box.width;
  const sy = h / box.height;
  const P = SVGPreserveAspectRatio;
  const known = aspect.align >= P.SVG_PRESERVEASPECTRATIO_NONE;
  const align = known ? aspect.align : P.SVG_PRESERVEASPECTRATIO_XMIDYMID;
  if (align === P.SVG_PRESERVEASPECTRATIO_NONE) return [sx, 0, 0, sy, -box.x * sx, -box.y * sy];
  const s = aspect.meetOrSlice === P.SVG_MEETORSLICE_SLICE ? Math.max(sx, sy) : Math.min(sx, sy);
  let tx = -box.x * s;
  let ty = -box.y * s;
  const freeX = w - box.width * s;
  const freeY = h - box.height * s;
  // The alignments run xMinYMin, xMidYMin, xMaxYMin, xMinYMid, ... xMaxYMax from 2.
  const column = (align - P.SVG_PRESERVEASPECTRATIO_XMINYMIN) % 3;
  const row = Math.floor((align - P.SVG_PRESERVEASPECTRATIO_XMINYMIN) / 3);
  tx += (freeX * column) / 2;
  ty += (freeY * row) / 2;
  return [s, 0, 0, s, tx, ty];
}

function copyAttributes(from, to, skip) {
  for (const a of Array.from(from.attributes)) {
    if (!skip(a)) to.setAttributeNS(a.namespaceURI, a.name, a.value);
  }
}

/**
 * Expands the drawn <use> elements of doc in place. report.warn(el, text) hears of a use
 * left as it is; report.refuse(el, text) makes the error thrown for a refused reference,
 * which leaves doc part expanded.
 */
export function expandUses(doc, report) {
  const root = doc.documentElement;
  const ns = root.namespaceURI;
  // Last in, first out: a copy's own uses are expanded before the next sibling's.
  const work = [];
  const collect = (top, chain) => {
    const found = [];
    const stack = [[top, true]];
    while (stack.length) {
      const [n, drawn] = stack.pop();
      if (n.namespaceURI !== ns) continue;
      if (n.localName === 'use' && drawn) {
        found.push({ use: n, chain });
        continue;
      }
      const inner = n.localName === 'clipPath' || n.localName === 'mask' || (drawn && !TEMPLATES.has(n.localName));
      for (let c = n.lastElementChild; c; c = c.previousElementSibling) stack.push([c, inner]);
    }
    for (let i = found.length - 1; i >= 0; --i) work.push(found[i]);
  };
  collect(root, []);
  const budget = MAX_COPIED + 10 * doc.getElementsByTagName('*').length;
  let copied = 0;
  while (work.length) {
    const { use, chain } = work.pop();
    let href = '';
    for (const a of Array.from(use.attributes)) {
      if (a.name.split(':').pop() === 'href') href = a.value.trim();
    }
    if (href.length < 2 || href[0] !== '#') {
      report.warn(use, 'left as it is: it refers to no element of this document');
      continue;
    }
    const id = href.slice(1);
    const target = doc.getElementById(id);
    if (!target) {
      report.warn(use, `left as it is: no element has the id "${id}"`);
      continue;
    }
    if (target.contains(use)) throw report.refuse(use, `refers to "${id}", which holds it: the reference recurses`);
    if (chain.includes(id)) throw report.refuse(use, `refers to "${id}" within a copy of itself: the reference recurses`);
    if (chain.length >= MAX_DEPTH) throw report.refuse(use, `references nest more than ${MAX_DEPTH} deep`);
    const x = use.hasAttribute('x') ? absoluteLength(root, use.getAttribute('x')) : 0;
    const y = use.hasAttribute('y') ? absoluteLength(root, use.getAttribute('y')) : 0;
    if (x === null || y === null) {
      report.warn(use, 'left as it is: its x or y is not an absolute length');
      continue;
    }
    let width = absoluteLength(root, use.getAttribute('width'));
    let height = absoluteLength(root, use.getAttribute('height'));

    const gName = use.prefix ? `${use.prefix}:g` : 'g';
    const g = doc.createElementNS(use.namespaceURI, gName);
    copyAttributes(use, g, (a) => PLACEMENT.has(a.name.split(':').pop()));
    let transform = use.getAttribute('transform') ?? '';
    if (x !== 0 || y !== 0) transform += ` translate(${numberText(x)} ${numberText(y)})`;
    if (transform.trim()) g.setAttribute('transform', transform.trim());
    if (target.namespaceURI === ns && target.localName === 'symbol') {
      const inner = doc.createElementNS(use.namespaceURI, gName);
      copyAttributes(target, inner, (a) => SYMBOL_PLACEMENT.has(a.name));
      if (width === null || width < 0) width = absoluteLength(root, target.getAttribute('width')) ?? width;
      if (height === null || height < 0) height = absoluteLength(root, target.getAttribute('height')) ?? height;
      const box = target.hasAttribute('viewBox') && target.viewBox ? target.viewBox.baseVal : null;
      if (box && box.width > 0 && box.height > 0) {
        const aspect = target.preserveAspectRatio.baseVal;
        const m = viewBoxMap(box, width > 0 ? width : box.width, height > 0 ? height : box.height, aspect);
        inner.setAttribute('transform', `matrix(${m.map(numberText).join(' ')})`);
      }
      for (const c of Array.from(target.childNodes)) inner.append(c.cloneNode(true));
      g.append(inner);
    } else {
      g.append(target.cloneNode(true));
    }
    // The copy's ids would be duplicates: references keep naming the original.
    const made = g.getElementsByTagName('*');
    for (const e of Array.from(made)) e.removeAttribute('id');
    copied += 1 + made.length;
    if (copied > budget) throw report.refuse(use, `references expand past ${budget} copied elements: refused`);
    use.parentNode.insertBefore(g, use);
    use.remove();
    collect(g, [...chain, id]);
  }
}
