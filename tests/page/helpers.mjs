// Shared set-up for the page tests: Debian's Chromium driven through
// playwright-core, the page folder served from a loopback server, and small
// readers for canvas pixels. Every test file starts one browser with a fresh
// profile and opens a context per test. An error that the page throws and
// nothing catches fails the test that was running.
import { after, afterEach, before } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const pageFolder = fileURLToPath(new URL('../../src/', import.meta.url));

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css',
  '.js': 'text/javascript',
  '.svg': 'image/svg+xml',
};

function servePageFolder() {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(pageFolder, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(pageFolder) || file.endsWith(sep)) throw new Error('outside');
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': contentTypes[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Starts the browser and the server for the calling test file and closes them
// after its last test. The returned object is filled in once they run.
// Debian's Chromium, headless, with none of its own connections to the network.
export function launchChromium() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

export function useBrowser() {
  const env = { browser: null, origin: null, pages: new Map(), pageErrors: [] };
  let server;
  before(async () => {
    server = await servePageFolder();
    env.origin = `http://127.0.0.1:${server.address().port}`;
    env.browser = await launchChromium();
  });
  afterEach(() => assert.deepEqual(env.pageErrors.splice(0), [], 'errors that the page left uncaught'));
  after(async () => {
    await env.browser?.close();
    await new Promise((resolve) => server?.close(resolve));
  });
  return env;
}

// A browser context whose pages' uncaught errors and unhandled rejections,
// in frames too, are collected for the check after each test.
export async function newContext(env, options) {
  const context = await env.browser.newContext(options);
  context.on('weberror', (error) => env.pageErrors.push(String(error.error())));
  return context;
}

// Opens the drawing page afresh and waits for its set-up to finish (the last
// set-up step disables Undo). A new context costs far more than a reload on
// these machines, so one page is kept per set of options and reloaded; all the
// page's state lives in the document, so a reload starts it from scratch.
export async function openPage(
  env,
  { width = 400, height = 300, deviceScaleFactor = 1, hasTouch = false, initScript } = {},
) {
  const key = JSON.stringify([width, height, deviceScaleFactor, hasTouch, initScript]);
  let page = env.pages.get(key);
  if (page) {
    page.removeAllListeners();
    await page.setViewportSize({ width, height });
  } else {
    const context = await newContext(env, {
      viewport: { width, height },
      deviceScaleFactor,
      hasTouch,
      acceptDownloads: true,
    });
    page = await context.newPage();
    if (initScript) await page.addInitScript(initScript);
    env.pages.set(key, page);
  }
  await page.goto(`${env.origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('undoButton').disabled);
  return page;
}

// The alpha or colour of canvas pixels at drawing coordinates (CSS px).
// Pixels are read in the frame that holds the page, so `target` may be a Page
// or a Frame.
export function readPixels(target, canvasId, points) {
  return target.evaluate(
    ([id, pts]) => {
      const canvas = document.getElementById(id);
      const ratio = canvas.width / canvas.clientWidth;
      const ctx = canvas.getContext('2d');
      return pts.map(([x, y]) => [
        ...ctx.getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data,
      ]);
    },
    [canvasId, points],
  );
}

// Waits until every listed point of the Drawing canvas is painted (alpha > 0)
// or, with painted false, blank.
export function waitForPaint(target, points, painted = true) {
  return target.waitForFunction(
    ([pts, want]) => {
      const canvas = document.getElementById('drawingCanvas');
      if (canvas.width === 0 || canvas.height === 0) return false;
      const ratio = canvas.width / canvas.clientWidth;
      const ctx = canvas.getContext('2d');
      return pts.every(
        ([x, y]) => ctx.getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data[3] > 0 === want,
      );
    },
    [points, painted],
    { polling: 'raf', timeout: 10_000 },
  );
}

// A digest of every pixel of the Drawing canvas, half-transparent edges and
// glow included, with its size.
export function picture(page) {
  return page.evaluate(async () => {
    const canvas = document.getElementById('drawingCanvas');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
    return `${canvas.width}x${canvas.height}:${digest.join(',')}`;
  });
}

// Every pixel of a canvas whose alpha is above zero, as [x, y, alpha] in
// backing-store pixels.
export function paintedPixels(target, canvasId) {
  return target.evaluate((id) => {
    const canvas = document.getElementById(id);
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const painted = [];
    for (let i = 3; i < data.length; i += 4) {
      if (data[i] > 0)
        painted.push([((i - 3) / 4) % canvas.width, Math.floor((i - 3) / 4 / canvas.width), data[i]]);
    }
    return painted;
  }, canvasId);
}

// One mouse stroke through the given points, one move event per point after
// the first.
export async function drag(page, points, { button = 'left' } = {}) {
  const [[x0, y0], ...rest] = points;
  await page.mouse.move(x0, y0);
  await page.mouse.down({ button });
  for (const [x, y] of rest) await page.mouse.move(x, y);
  await page.mouse.up({ button });
}

// Opens the panel and waits until it takes pointer input: its visibility
// changes in a transition, which holds the hidden value until its first frame.
export async function openPanel(page) {
  await page.click('#openSettingsButton');
  await page.waitForFunction(() => {
    const panel = document.getElementById('settingsModal');
    return panel.classList.contains('modal-visible') && getComputedStyle(panel).visibility === 'visible';
  });
}

export function panelShown(page) {
  return page.evaluate(() => document.getElementById('settingsModal').classList.contains('modal-visible'));
}

// Sets a range input through the keyboard, as a user would with the slider
// focused.
export async function setSlider(page, id, value) {
  const slider = page.locator(`#${id}`);
  await slider.focus();
  await page.keyboard.press('Home');
  const min = Number(await slider.getAttribute('min'));
  for (let v = min; v < value; v++) await page.keyboard.press('ArrowRight');
}

// Flips a toggle by clicking its switch.
export function clickToggle(page, id) {
  return page.click(`.toggle-switch:has(#${id}) .slider`);
}

// The source of the page script's function `name`, from its keyword to its
// closing brace: where it starts, where its body starts and the index after
// its end. Braces are counted, so a function whose strings hold an unmatched
// brace would be cut wrongly; the page has none. A name that the page does
// not define exactly once is an error.
export function findPageFunction(html, name) {
  const heads = [...html.matchAll(new RegExp(`function ${name}\\([^)]*\\) \\{`, 'g'))];
  if (heads.length !== 1)
    throw new Error(`the page defines function ${name} ${heads.length} times, not once`);
  const start = heads[0].index;
  const bodyStart = start + heads[0][0].length;
  let depth = 1;
  let end = bodyStart;
  while (depth > 0) {
    if (end >= html.length) throw new Error(`function ${name} has no end`);
    const ch = html[end++];
    if (ch === '{') depth++;
    else if (ch === '}') depth--;
  }
  return { start, bodyStart, end };
}
