// SPDX-License-Identifier: MIT
// What the browser tests share: the page's static server (python3's http.server on a free
// loopback port), Debian's chromium through puppeteer-core, and the artifacts folder.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const site = process.env.QUADRIX_WEB_SITE;
export const artifacts = process.env.QUADRIX_WEB_ARTIFACTS ?? path.join(process.cwd(), 'artifacts');
const chromium = process.env.QUADRIX_CHROMIUM ?? '/usr/bin/chromium';
const python = process.env.QUADRIX_PYTHON ?? 'python3';

/** Serves the site; resolves to { url, stop() }. */
export function serve() {
  if (!site) throw new Error('QUADRIX_WEB_SITE names no site folder');
  mkdirSync(artifacts, { recursive: true });
  return new Promise((resolve, reject) => {
    const server = spawn(python, ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', site, '0'],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => { server.kill(); reject(new Error(`no server: ${out}`)); }, 15000);
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /port (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ url: `http://127.0.0.1:${m[1]}/`, stop: () => server.kill() });
      }
    });
    server.stderr.on('data', () => {}); // request log
    server.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited (${code}): ${out}`)); });
  });
}

/** Debian's chromium, headless, at a fixed window size. */
export function launch() {
  const args = ['--window-size=1280,800', '--disable-gpu', '--hide-scrollbars'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: true, args, defaultViewport: { width: 1280, height: 800 } });
}

/** A page at url with the editor loaded; page errors are collected in page.errors. */
export async function openEditor(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => {
    // A failed request is reported with its address below.
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) page.errors.push(m.text());
  });
  page.on('response', (r) => { if (r.status() >= 400) page.errors.push(`${r.status()} ${r.url()}`); });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.quadrixEditor && window.quadrixEditor.ready, { timeout: 20000 });
  return page;
}
