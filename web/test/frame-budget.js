// SPDX-License-Identifier: MIT
// Frame budget: re-bending a 10,000-segment artwork while a handle is dragged, timed in the
// browser. Prints milliseconds per frame (the library's bend, the page's path update, and
// the interval between animation frames during a real pointer drag). A measurement, not a
// test: it fails only if the page does not work.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { artifacts, launch, openEditor, serve } from './harness.js';

// 100 closed wavy rings of 100 cubic segments each, on a 10 x 10 grid.
function artwork() {
  const paths = [];
  for (let r = 0; r < 100; ++r) {
    const cx = 60 + (r % 10) * 110, cy = 60 + Math.floor(r / 10) * 110;
    const n = 100;
    const pt = (k) => {
      const a = (2 * Math.PI * k) / n;
      const rad = 45 + 6 * Math.sin(7 * a + r);
      return [cx + rad * Math.cos(a), cy + rad * Math.sin(a)];
    };
    let d = `M ${pt(0).map((v) => v.toFixed(3)).join(' ')}`;
    for (let k = 0; k < n; ++k) {
      const p0 = pt(k), p3 = pt(k + 1);
      const p1 = [p0[0] + (p3[0] - p0[0]) / 3 + 1, p0[1] + (p3[1] - p0[1]) / 3];
      const p2 = [p0[0] + (2 * (p3[0] - p0[0])) / 3 - 1, p0[1] + (2 * (p3[1] - p0[1])) / 3];
      d += ` C ${[...p1, ...p2, ...p3].map((v) => v.toFixed(3)).join(' ')}`;
    }
    paths.push(`<path d="${d} Z" fill="hsl(${(r * 37) % 360} 60% 60%)" stroke="#123" stroke-width="1"/>`);
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1120 1120">${paths.join('')}</svg>`;
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p95: q(0.95), max: s[s.length - 1], n: s.length };
};
const fmt = (o) => (o.n ? `median ${o.median.toFixed(2)} ms, 95th percentile ${o.p95.toFixed(2)} ms, max ${o.max.toFixed(2)} ms (${o.n} frames)` : "no frames");

const server = await serve();
const browser = await launch();
try {
  const page = await openEditor(browser, server.url);
  const text = artwork();
  writeFileSync(path.join(artifacts, 'frame-budget.svg'), text);
  await page.evaluate((t) => window.quadrixEditor.openSvg(t, 'frame-budget.svg'), text);
  const segments = await page.evaluate(() => window.quadrixEditor.message().text);
  console.log(segments);

  console.log('library bend alone, and with the path data:', await page.evaluate(() => window.quadrixEditor.timeBend(0.8861)));
  // The drag loop itself: move the top middle handle, bend at the live tolerance, write the paths.
  const loop = await page.evaluate(() => {
    const ed = window.quadrixEditor;
    const st = ed.state();
    const [x, y] = st.middles[3][0];
    const tol = 5 / ed.view().zoom;
    ed.probe(x, y, tol);
    ed.grab();
    const out = [];
    for (let k = 0; k < 120; ++k) {
      ed.dragBy(0.5, -1);
      out.push(ed.bendNow(0.35));
    }
    ed.release();
    return out;
  });
  const bend = stats(loop.map((f) => f.bendMs));
  const draw = stats(loop.map((f) => f.drawMs));
  const total = stats(loop.map((f) => f.bendMs + f.drawMs));
  console.log(`live tolerance ${loop[0].tol.toFixed(4)} user units (0.35 screen pixels)`);
  console.log(`bend + path data (WebAssembly): ${fmt(bend)}`);
  console.log(`setting the paths (page):       ${fmt(draw)}`);
  console.log(`work per frame:                 ${fmt(total)}`);

  // A real pointer drag of the bottom middle handle, through the page's own handlers.
  const st = await page.evaluate(() => window.quadrixEditor.state());
  const [sx, sy] = await page.evaluate((x, y) => window.quadrixEditor.toScreen(x, y), ...st.middles[2][0]);
  await page.evaluate(() => window.quadrixEditor.resetStats());
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  for (let k = 1; k <= 90; ++k) {
    await page.mouse.move(sx + k * 0.5, sy - k * 0.5);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  await page.mouse.up();
  const s = await page.evaluate(() => window.quadrixEditor.stats());
  const work = stats(s.bendMs.map((b, i) => b + s.drawMs[i]));
  console.log(`pointer drag, work per frame:   ${fmt(work)}`);
  const frames = s.frames.slice(1).map((t, i) => t - s.frames[i]);
  console.log(`pointer drag, frame intervals: ${fmt(stats(frames))} (pointer events sent one a frame)`);
  await page.screenshot({ path: path.join(artifacts, 'frame-budget.png') });
  if (page.errors.length) throw new Error(page.errors.join('\n'));
} finally {
  await browser.close();
  server.stop();
}
