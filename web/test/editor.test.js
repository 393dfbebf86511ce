// SPDX-License-Identifier: MIT
// The envelope editor in Debian's chromium: open a sample, drag a handle, compare the bend
// with quadrix-warp's for the same stored envelope, undo and redo, store and load records,
// switch side kinds, export, refuse bad input without losing what is open, and bend clones.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { artifacts, launch, openEditor, serve } from './harness.js';

const samples = process.env.QUADRIX_SAMPLES;
const warp = process.env.QUADRIX_WARP;
const logo = path.join(samples, 'logo.svg');
const downloads = path.join(artifacts, 'downloads');

let server;
let browser;
let page;

const hooks = (fn, ...args) => page.evaluate(fn, ...args);
const editorState = () => hooks(() => window.quadrixEditor.state());
const record = async () => Buffer.from(await hooks(() => window.quadrixEditor.record()));
const message = () => hooks(() => window.quadrixEditor.message());
const settle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// quadrix-warp on the sample through a stored envelope (or its default preset): the bent SVG.
function toolBend(input, envelope, name) {
  const out = path.join(artifacts, `${name}.svg`);
  const args = [input, '-o', out];
  if (envelope) args.push('--envelope', envelope);
  else args.push('--save-envelope', path.join(artifacts, `${name}.qdx`));
  execFileSync(warp, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  return readFileSync(out, 'utf8');
}

// A file the page downloaded, once it is complete.
async function downloaded(name) {
  const file = path.join(downloads, name);
  for (let i = 0; i < 100; ++i) {
    if (existsSync(file) && !readdirSync(downloads).some((f) => f.endsWith('.crdownload'))) return file;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${name} was not downloaded`);
}

/**
 * The largest distance between the bent outlines of two lists of path data (each pair in the
 * same frame): every point sampled on one lies within the result of the other's samples,
 * both ways. Also whether the two have the same subpaths and segment counts.
 */
function deviation(listA, listB) {
  return page.evaluate(async (a, b) => {
    const { SVGPathData } = await import('svg-pathdata');
    const cubics = (d) => {
      const subs = [];
      let cur = null;
      let at = [0, 0];
      for (const c of new SVGPathData(d).toAbs().commands) {
        if (c.type === SVGPathData.MOVE_TO) {
          cur = { start: [c.x, c.y], segs: [] };
          subs.push(cur);
          at = [c.x, c.y];
        } else if (c.type === SVGPathData.CURVE_TO) {
          cur.segs.push([at, [c.x1, c.y1], [c.x2, c.y2], [c.x, c.y]]);
          at = [c.x, c.y];
        }
      }
      return subs;
    };
    const sample = (sub, n) => {
      const pts = [sub.start];
      for (const [p0, p1, p2, p3] of sub.segs) {
        for (let k = 1; k <= n; ++k) {
          const t = k / n, s = 1 - t;
          pts.push([0, 1].map((i) => s * s * s * p0[i] + 3 * s * s * t * p1[i] + 3 * s * t * t * p2[i] + t * t * t * p3[i]));
        }
      }
      return pts;
    };
    // Distance from p to the polyline pts.
    const toPolyline = (p, pts) => {
      let best = Infinity;
      for (let i = 0; i + 1 < pts.length; ++i) {
        const [ax, ay] = pts[i], [bx, by] = pts[i + 1];
        const dx = bx - ax, dy = by - ay;
        const len = dx * dx + dy * dy;
        const u = len > 0 ? Math.min(1, Math.max(0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / len)) : 0;
        best = Math.min(best, Math.hypot(p[0] - ax - u * dx, p[1] - ay - u * dy));
      }
      return pts.length === 1 ? Math.hypot(p[0] - pts[0][0], p[1] - pts[0][1]) : best;
    };
    let worst = 0;
    let sameShape = a.length === b.length;
    for (let i = 0; i < Math.min(a.length, b.length); ++i) {
      const sa = cubics(a[i]), sb = cubics(b[i]);
      if (sa.length !== sb.length) return { worst: Infinity, sameShape: false, at: i };
      sa.forEach((s, k) => {
        if (s.segs.length !== sb[k].segs.length) sameShape = false;
        for (const [one, other] of [[s, sb[k]], [sb[k], s]]) {
          const dense = sample(other, 24);
          for (const p of sample(one, 6)) worst = Math.max(worst, toPolyline(p, dense));
        }
      });
    }
    return { worst, sameShape, count: a.length };
  }, listA, listB);
}

// The path data of a document's bent shapes, in document order.
function pathsOf(svgText) {
  return page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    return Array.from(doc.getElementsByTagName('path')).map((p) => p.getAttribute('d'));
  }, svgText);
}

async function dragScreen(from, by, steps = 12) {
  await page.mouse.move(from[0], from[1]);
  await page.mouse.down();
  for (let k = 1; k <= steps; ++k) {
    await page.mouse.move(from[0] + (by[0] * k) / steps, from[1] + (by[1] * k) / steps);
  }
  await page.mouse.up();
  await settle();
}

const screenOf = (x, y) => hooks((px, py) => window.quadrixEditor.toScreen(px, py), x, y);

before(async () => {
  rmSync(downloads, { recursive: true, force: true });
  server = await serve();
  browser = await launch();
  page = await openEditor(browser, server.url);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

describe('the envelope editor', () => {
  let original; // the record right after opening
  let dragged; // the state after the drag
  let draggedRecord;

  it('opens an SVG through the file picker and fits the tool\'s envelope to it', async () => {
    const input = await page.$('#open-svg');
    await input.uploadFile(logo);
    await page.waitForFunction(() => window.quadrixEditor.message().text.startsWith('Opened logo.svg'));
    await settle();
    toolBend(logo, null, 'tool-default');
    original = await record();
    // The same fit and preset as quadrix-warp's defaults (--fit drawing, arch, 0.5): the same bytes.
    assert.deepEqual(original, readFileSync(path.join(artifacts, 'tool-default.qdx')));
    await page.screenshot({ path: path.join(artifacts, 'before-drag.png') });
  });

  it('shows what is under the pointer, within a few screen pixels at any zoom', async () => {
    const st = await editorState();
    const under = async (dx) => {
      const [sx, sy] = await screenOf(...st.corners[2]);
      await page.mouse.move(sx + dx, sy + dx);
      return hooks(() => [document.getElementById('under').textContent, document.getElementById('canvas').style.cursor]);
    };
    for (const wheelSteps of [0, 6]) {
      // Zoomed in about the corner itself, so that it stays in view.
      const [sx, sy] = await screenOf(...st.corners[2]);
      await page.mouse.move(sx, sy);
      for (let i = 0; i < wheelSteps; ++i) await page.mouse.wheel({ deltaY: -120 });
      assert.deepEqual(await under(3), ['corner 2', 'crosshair']);
      assert.notEqual((await under(9))[0], 'corner 2');
    }
    assert.ok((await hooks(() => window.quadrixEditor.view())).zoom > 5);
    await page.click('#zoom-fit');
    await settle();
  });

  it('drags the top middle handle by what the pointer moved, and the artwork bends as the tool bends it', async () => {
    const st = await editorState();
    const beforePaths = (await hooks(() => window.quadrixEditor.livePaths())).map((p) => p.d);
    const zoom = (await hooks(() => window.quadrixEditor.view())).zoom;
    const from = await screenOf(...st.middles[3][0]);
    await page.mouse.move(from[0], from[1]);
    assert.match(await hooks(() => document.getElementById('under').textContent), /top arc's middle handle/);
    await dragScreen(from, [40, -40]);
    dragged = await editorState();
    assert.ok(Math.abs(dragged.middles[3][0][0] - (st.middles[3][0][0] + 40 / zoom)) < 1e-9);
    assert.ok(Math.abs(dragged.middles[3][0][1] - (st.middles[3][0][1] - 40 / zoom)) < 1e-9);
    assert.deepEqual(dragged.corners, st.corners);
    assert.deepEqual(dragged.middles[2], st.middles[2]);
    assert.deepEqual(await hooks(() => window.quadrixEditor.history()), { undo: 1, redo: 0 });
    await page.screenshot({ path: path.join(artifacts, 'after-drag.png') });

    // Stored through the page's Save button, bent by the tool: the page's bend matches it.
    rmSync(path.join(downloads, 'logo.qdx'), { force: true });
    await page.click('#save-envelope');
    const saved = await downloaded('logo.qdx');
    draggedRecord = readFileSync(saved);
    assert.deepEqual(draggedRecord, await record());
    const tool = await pathsOf(toolBend(logo, saved, 'tool-dragged'));
    const tol = await hooks(() => window.quadrixEditor.tolerance());
    const exported = await pathsOf(await hooks(() => window.quadrixEditor.exportText()));
    const e = await deviation(exported, tool);
    assert.equal(e.count, 13);
    assert.ok(e.worst <= 1.5 * tol, `exported bend ${e.worst} from the tool's (tolerance ${tol})`);
    await settle();
    const live = await hooks(() => window.quadrixEditor.livePaths());
    const liveTol = await hooks(() => window.quadrixEditor.lastTolerance());
    const l = await deviation(live.map((p) => p.d), tool);
    assert.ok(l.worst <= liveTol + tol, `live bend ${l.worst} from the tool's (${liveTol} + ${tol})`);
    // And it did change: the previous bend is far from this one.
    const moved = await deviation(beforePaths, tool);
    assert.ok(moved.worst > 10, `the bend moved by ${moved.worst}`);
  });

  it('undoes and redoes the drag', async () => {
    await page.click('#undo');
    await settle();
    assert.deepEqual(await record(), original);
    await page.click('#redo');
    assert.deepEqual(await record(), draggedRecord);
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    assert.deepEqual(await record(), original);
  });

  it('loads a stored record back, and refuses a broken one keeping the envelope', async () => {
    const input = await page.$('#load-envelope');
    await input.uploadFile(path.join(downloads, 'logo.qdx'));
    await page.waitForFunction(() => window.quadrixEditor.message().text.startsWith('Loaded'));
    // Fitted onto the artwork's box as the tool fits it: the same box, so the same envelope
    // up to the last bits of the refitted arc handles.
    const loaded = await editorState();
    const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 1e-9 * Math.max(1, Math.abs(b[i])));
    const flat = (s) => [...s.codes, ...s.corners.flat(), ...s.middles[3].flat(), ...s.middles[2].flat()];
    assert.ok(near(flat(loaded), flat(dragged)), JSON.stringify([loaded, dragged]));
    const current = await record();

    const broken = path.join(artifacts, 'broken.qdx');
    writeFileSync(broken, draggedRecord.subarray(0, 120));
    await input.uploadFile(broken);
    await page.waitForFunction(() => window.quadrixEditor.message().error);
    assert.match((await message()).text, /Cannot load broken.qdx: its size \(120 bytes\)/);
    assert.deepEqual(await record(), current);
  });

  it('switches the top side between kinds and edits a general side\'s handles, bending as the tool does', async () => {
    await page.select('#kind-3', 'general');
    let st = await editorState();
    assert.equal(st.codes[0], 2);
    assert.equal(st.middles[3].length, 2);
    await page.click('#add-3');
    st = await editorState();
    assert.equal(st.codes[0], 3);
    // Drag the new middle handle down a little, then remove another.
    const [sx, sy] = await screenOf(...st.middles[3][1]);
    await dragScreen([sx, sy], [0, 25]);
    await page.click('#remove-3');
    st = await editorState();
    assert.equal(st.codes[0], 2);
    await page.select('#kind-2', 'straight');
    st = await editorState();
    assert.equal(st.codes[1], 0);
    assert.equal((await record()).length, 102 + 16 * 2);

    const stored = path.join(artifacts, 'general.qdx');
    writeFileSync(stored, await record());
    const tool = await pathsOf(toolBend(logo, stored, 'tool-general'));
    const tol = await hooks(() => window.quadrixEditor.tolerance());
    const exported = await pathsOf(await hooks(() => window.quadrixEditor.exportText()));
    const e = await deviation(exported, tool);
    assert.ok(e.worst <= 1.5 * tol, `general side: exported bend ${e.worst} from the tool's`);

    await page.select('#kind-3', 'arc');
    assert.equal((await editorState()).codes[0], 1);
    await page.select('#kind-3', 'straight');
    assert.equal((await editorState()).codes[0], 0);
    await page.click('#undo');
    await page.click('#undo');
    assert.equal((await editorState()).codes[0], 2);
  });

  it('moves the whole envelope with the move box', async () => {
    const st = await editorState();
    const zoom = (await hooks(() => window.quadrixEditor.view())).zoom;
    // Inside the box, away from every handle and side: the middle of the source rectangle.
    const [cx, cy] = await screenOf(st.source.x + st.source.w / 2, st.source.y + st.source.h / 2);
    await page.mouse.move(cx, cy);
    assert.match(await hooks(() => document.getElementById('under').textContent), /move box/);
    await dragScreen([cx, cy], [30, 20]);
    const moved = await editorState();
    moved.corners.forEach(([x, y], k) => {
      assert.ok(Math.abs(x - st.corners[k][0] - 30 / zoom) < 1e-9 && Math.abs(y - st.corners[k][1] - 20 / zoom) < 1e-9);
    });
    await page.click('#undo');
  });

  it('warns while the envelope folds, and the warning goes with the fold', async () => {
    const st = await editorState();
    // Corner 3 (top right) dragged past corner 2 (top left): the envelope turns over.
    const from = await screenOf(...st.corners[3]);
    const to = await screenOf(st.corners[2][0] - 100, st.corners[2][1] + 40);
    await dragScreen(from, [to[0] - from[0], to[1] - from[1]]);
    const v = await hooks(() => window.quadrixEditor.validity());
    assert.notEqual(v.flags, 0);
    assert.match(v.text, /Warning: .*(folds|cross)/);
    await page.screenshot({ path: path.join(artifacts, 'folded.png') });
    await page.click('#undo');
    assert.equal((await hooks(() => window.quadrixEditor.validity())).text, '');
  });

  it('exports the bent SVG as the tool writes it', async () => {
    rmSync(path.join(downloads, 'logo-bent.svg'), { force: true });
    await page.click('#export-svg');
    const file = await downloaded('logo-bent.svg');
    const text = readFileSync(file, 'utf8');
    const stored = path.join(artifacts, 'export.qdx');
    writeFileSync(stored, await record());
    const toolText = toolBend(logo, stored, 'tool-export');
    const e = await deviation(await pathsOf(text), await pathsOf(toolText));
    assert.ok(e.worst <= 1.5 * (await hooks(() => window.quadrixEditor.tolerance())));
    const viewBox = (t) => /viewBox="([^"]*)"/.exec(t)[1];
    assert.equal(viewBox(text), viewBox(toolText));
    assert.ok(statSync(file).size > 1000);
  });

  it('refuses a dropped file that is not SVG, keeping the open drawing, and opens a dropped SVG', async () => {
    const before = await record();
    const drop = (name, text, type) => page.evaluate((n, t, ty) => {
      const dt = new DataTransfer();
      dt.items.add(new File([t], n, { type: ty }));
      document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, name, text, type);
    await drop('notes.txt', 'just some text, <b>not</b> an SVG', 'text/plain');
    await page.waitForFunction(() => window.quadrixEditor.message().error);
    assert.match((await message()).text, /Cannot open notes.txt: notes.txt is not an SVG file/);
    assert.deepEqual(await record(), before);
    assert.equal((await hooks(() => window.quadrixEditor.livePaths())).length, 13);

    await drop('html.svg', '<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>', 'image/svg+xml');
    await page.waitForFunction(() => /root element is <html>/.test(window.quadrixEditor.message().text));
    await drop('bad-path.svg', '<svg xmlns="http://www.w3.org/2000/svg"><path id="p" d="M 0 0 L 10 x"/></svg>', 'image/svg+xml');
    await page.waitForFunction(() => /malformed path data/.test(window.quadrixEditor.message().text));
    assert.match((await message()).text, /<path id="p">/);
    assert.deepEqual(await record(), before);

    await drop('shapes.svg', readFileSync(path.join(samples, 'shapes.svg'), 'utf8'), 'image/svg+xml');
    await page.waitForFunction(() => window.quadrixEditor.message().text.startsWith('Opened shapes.svg'));
    await settle();
    await page.screenshot({ path: path.join(artifacts, 'shapes.png') });
  });

  it('raised no error in the page', () => {
    assert.deepEqual(page.errors, []);
  });
});

// Clones of a path, of a turned group holding a clone, and of a symbol placed through its
// viewBox at a given size and at its own width; a clone of a drawn path; one of a missing
// id. Numbers exact in single precision, as the page's DOM holds transforms.
const CLONES = `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="240" height="120" viewBox="0 0 240 120">
  <defs>
    <path id="leaf" d="M 0 0 C 10 -12 30 -12 40 0 C 30 12 10 12 0 0 Z" fill="green"/>
    <g id="pair" transform="matrix(0.75 0.5 -0.5 0.75 10 -5)">
      <rect width="30" height="20" rx="4"/>
      <use href="#leaf" x="5" y="30"/>
    </g>
    <symbol id="badge" viewBox="0 0 10 10" width="20" preserveAspectRatio="xMaxYMid meet">
      <circle cx="5" cy="5" r="4"/>
      <polygon points="5,1 9,9 1,9"/>
    </symbol>
  </defs>
  <path id="stem" d="M 10 100 L 230 100" stroke="black"/>
  <use id="leaf-copy" href="#leaf" x="20" y="20"/>
  <use xlink:href="#pair" transform="translate(90 10) scale(0.75)"/>
  <use href="#badge" x="170" y="10" width="60" height="30"/>
  <use href="#badge" height="40" transform="translate(200 50)"/>
  <use href="#stem" y="8"/>
  <use href="#nowhere"/>
</svg>
`;

const svgOf = (body) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">${body}</svg>`;
// Groups g0 ... g{n-1}, each holding count uses of the next, the last a path; one use of g0.
const chainOf = (n, count) => svgOf(`<defs>${Array.from({ length: n }, (_, k) => `<g id="g${k}">${
  `<use href="#g${k + 1}"/>`.repeat(count)}</g>`).join('')}<path id="g${n}" d="M 0 0 L 9 9"/></defs><use href="#g0"/>`);

describe('clones in the editor', () => {
  const file = path.join(artifacts, 'clones.svg');

  it('bends each <use> of a path, a group and a symbol as the tool bends its copy', async () => {
    writeFileSync(file, CLONES);
    await (await page.$('#open-svg')).uploadFile(file);
    await page.waitForFunction(() => window.quadrixEditor.message().text.startsWith('Opened clones.svg'));
    assert.match((await message()).text,
      /: 9 shapes, .* 1 element\(s\) left as they are: <use>: left as it is: no element has the id "nowhere"$/);
    await settle();
    // Fitted to the copies' bounds exactly as the tool fits them: the same record.
    toolBend(file, null, 'tool-clones-default');
    assert.deepEqual(await record(), readFileSync(path.join(artifacts, 'tool-clones-default.qdx')));

    const st = await editorState();
    await dragScreen(await screenOf(...st.middles[3][0]), [30, -40]);
    await page.screenshot({ path: path.join(artifacts, 'clones-after-drag.png') });
    const stored = path.join(artifacts, 'clones.qdx');
    writeFileSync(stored, await record());
    const toolText = toolBend(file, stored, 'tool-clones');
    const text = await hooks(() => window.quadrixEditor.exportText());
    // The same paths in the same order (the unbent leaf in defs among them), bent alike.
    const e = await deviation(await pathsOf(text), await pathsOf(toolText));
    assert.equal(e.count, 10);
    const tol = await hooks(() => window.quadrixEditor.tolerance());
    assert.ok(e.worst <= 1.5 * tol, `exported bend ${e.worst} from the tool's (tolerance ${tol})`);
    // The copies as the tool writes them: each element's name, id and transform.
    const elements = (t) => page.evaluate((x) => Array.from(new DOMParser().parseFromString(x, 'image/svg+xml')
      .getElementsByTagName('*')).map((el) => `${el.localName}#${el.id} ${el.getAttribute('transform') ?? ''}`), t);
    const mine = await elements(text);
    assert.deepEqual(mine, await elements(toolText));
    assert.ok(mine.includes('g#leaf-copy translate(20 20)') && mine.includes('g# matrix(3 0 0 3 30 0)'), mine.join('\n'));
  });

  it('refuses a reference that recurses or copies too much, as the tool does, keeping what is open', async () => {
    const before = await record();
    const shapes = (await hooks(() => window.quadrixEditor.livePaths())).length;
    const cases = [
      [svgOf('<g id="loop"><path d="M 0 0 L 9 9"/><use href="#loop"/></g>'), 'refers to "loop", which holds it: the reference recurses'],
      [svgOf('<defs><g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g></defs><use href="#a"/>'),
        'refers to "a" within a copy of itself: the reference recurses'],
      [chainOf(40, 1), 'references nest more than 32 deep'],
      [chainOf(8, 10), 'references expand past 200'],
    ];
    for (const [svg, why] of cases) {
      const ok = await hooks((t) => window.quadrixEditor.openSvg(t, 'refs.svg'), svg);
      const m = await message();
      assert.ok(!ok && m.error, m.text);
      assert.ok(m.text.startsWith('Cannot open refs.svg: refs.svg: <use>: ') && m.text.includes(why), m.text);
      assert.deepEqual(await record(), before);
      assert.equal((await hooks(() => window.quadrixEditor.livePaths())).length, shapes);
      const input = path.join(artifacts, 'refs.svg');
      writeFileSync(input, svg);
      assert.throws(() => toolBend(input, null, 'tool-refs'), (err) => String(err.stderr).includes(why));
    }
    assert.deepEqual(page.errors, []);
  });
});
