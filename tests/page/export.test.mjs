import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import {
  clickToggle,
  drag,
  openPage,
  openPanel,
  panelShown,
  setSlider,
  useBrowser,
  waitForPaint,
} from './helpers.mjs';

const env = useBrowser();

async function download(page) {
  await openPanel(page);
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#downloadButton')]);
  return file;
}

// Decodes the downloaded PNG in the browser and reads the given pixels (in
// the file's own pixels), its size and its lowest alpha.
async function readPng(page, file, points) {
  const url = `data:image/png;base64,${(await readFile(await file.path())).toString('base64')}`;
  return page.evaluate(
    async ([url, points]) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(image, 0, 0);
      const { data } = ctx.getImageData(0, 0, canvas.width, canvas.height);
      let lowestAlpha = 255;
      for (let i = 3; i < data.length; i += 4) lowestAlpha = Math.min(lowestAlpha, data[i]);
      const at = ([x, y]) => [...data.slice((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 4)];
      return { size: [canvas.width, canvas.height], lowestAlpha, pixels: points.map(at) };
    },
    [url, points],
  );
}

// 800 by 600 CSS px at ratio 2: the centre is (800, 600) in file pixels, and
// the horizontal guide to its right is dashed 8 on, 8 off from there.
const background = [0x20, 0x40, 0x60, 255];
const onGuide = [804, 599];
const plain = [700, 450];
const onStroke = [1040, 400];
const onErased = [1100, 400];

async function preparedPage() {
  const page = await openPage(env, { width: 800, height: 600, deviceScaleFactor: 2 });
  await openPanel(page);
  await page.locator('#backgroundColorPicker').fill('#204060');
  await setSlider(page, 'lineWidth', 8);
  await page.keyboard.press('Escape');
  await drag(page, [
    [500, 200],
    [560, 200],
  ]);
  await waitForPaint(page, [
    [520, 200],
    [550, 200],
  ]);
  return page;
}

test('the download is "korvena.png" at the backing store size: background, guides, then strokes', async () => {
  const page = await preparedPage();
  const buttons = () =>
    page.evaluate(() => ['undoButton', 'redoButton'].map((id) => document.getElementById(id).disabled));
  const before = await buttons();
  const file = await download(page);
  assert.equal(file.suggestedFilename(), 'korvena.png');
  const { size, lowestAlpha, pixels } = await readPng(page, file, [plain, onGuide, onStroke]);
  assert.deepEqual(size, [1600, 1200]);
  assert.equal(lowestAlpha, 255);
  const [plainPixel, guidePixel, strokePixel] = pixels;
  assert.deepEqual(plainPixel, background);
  assert.ok(
    guidePixel.slice(0, 3).every((channel, i) => channel > background[i]),
    `guide pixel ${guidePixel}`,
  );
  assert.deepEqual(strokePixel, [255, 255, 255, 255]);
  // The export changed nothing on the page.
  assert.deepEqual(await buttons(), before);
  assert.equal(await page.evaluate(() => document.getElementById('guidesToggle').checked), true);
});

test('without guides and where the eraser went the file shows the background', async () => {
  const page = await preparedPage();
  await openPanel(page);
  await clickToggle(page, 'guidesToggle');
  await clickToggle(page, 'eraserToggle');
  await page.keyboard.press('Escape');
  await drag(page, [
    [550, 180],
    [550, 220],
  ]);
  await waitForPaint(page, [[550, 200]], false);
  const { pixels } = await readPng(page, await download(page), [onGuide, onErased, onStroke]);
  assert.deepEqual(pixels, [background, background, [255, 255, 255, 255]]);
});

// The panel makes the export ahead of the click; what changes the picture
// while it is shown must show in the file of a click that follows at once.
test('a change made while the panel is shown is in the file of the next click', async () => {
  const cases = [
    {
      change: (page) => page.locator('#backgroundColorPicker').fill('#602040'),
      expect: ({ pixels: [plainPixel] }) => assert.deepEqual(plainPixel, [0x60, 0x20, 0x40, 255]),
    },
    {
      change: (page) => clickToggle(page, 'guidesToggle'),
      expect: ({ pixels: [, guidePixel] }) => assert.deepEqual(guidePixel, background),
    },
    {
      change: (page) => page.setViewportSize({ width: 700, height: 600 }),
      expect: ({ size }) => assert.deepEqual(size, [1400, 1200]),
    },
  ];
  for (const { change, expect } of cases) {
    const page = await preparedPage();
    await openPanel(page);
    // Long enough for the export made ahead to be ready.
    await page.waitForTimeout(500);
    await change(page);
    const [file] = await Promise.all([page.waitForEvent('download'), page.click('#downloadButton')]);
    expect(await readPng(page, file, [plain, onGuide]));
  }
});

test('a file made ahead while the panel is shown is the file a click makes', async () => {
  const page = await preparedPage();
  await openPanel(page);
  // Long enough for the export made ahead to be ready.
  await page.waitForTimeout(500);
  const [ahead] = await Promise.all([page.waitForEvent('download'), page.click('#downloadButton')]);
  // Guides off and on again: the picture is the same, and the click that
  // follows at once finds no export made ahead.
  await openPanel(page);
  await clickToggle(page, 'guidesToggle');
  await clickToggle(page, 'guidesToggle');
  const [atClick] = await Promise.all([page.waitForEvent('download'), page.click('#downloadButton')]);
  const [aheadBytes, atClickBytes] = await Promise.all(
    [ahead, atClick].map(async (file) => readFile(await file.path())),
  );
  assert.ok(aheadBytes.equals(atClickBytes), 'the two files differ');
});

// The export made ahead leaves the worker to the snapshots' encoding first,
// and since the worker encodes whatever it has been sent, changes that each
// rest a little under the panel must not leave a picture apiece in it before
// the one that Download needs. The worker's jobs are held here, as a slow
// encoder of a large picture holds them.
test('the export made ahead waits for a free encoder and sends it at most one unwanted picture', async () => {
  const page = await preparedPage();
  await page.evaluate(() => {
    const post = Worker.prototype.postMessage;
    // The snapshots' jobs have no background; the exports' have.
    const kinds = ['snapshot', 'export'];
    const held = { snapshot: [], export: [] };
    const holding = new Set(kinds);
    window.heldJobs = (kind) => held[kind].length;
    window.releaseJobs = (kind) => {
      holding.delete(kind);
      for (const [worker, message] of held[kind].splice(0)) post.apply(worker, message);
    };
    Worker.prototype.postMessage = function (...message) {
      const kind = message[0]?.background ? 'export' : 'snapshot';
      if (holding.has(kind)) held[kind].push([this, message]);
      else post.apply(this, message);
    };
  });
  // The first stroke's snapshot is no longer the newest one: it is encoded.
  for (const y of [300, 330])
    await drag(page, [
      [300, y],
      [340, y],
    ]);
  await page.waitForFunction(() => window.heldJobs('snapshot') > 0);
  await openPanel(page);
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => window.heldJobs('export')), 0);
  await page.evaluate(() => window.releaseJobs('snapshot'));
  await page.waitForFunction(() => window.heldJobs('export') === 1);
  for (let i = 0; i < 3; i++) {
    await clickToggle(page, 'guidesToggle');
    await page.waitForTimeout(400);
  }
  assert.equal(await page.evaluate(() => window.heldJobs('export')), 1);
  await page.evaluate(() => window.releaseJobs('export'));
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#downloadButton')]);
  const { pixels } = await readPng(page, file, [onGuide, onStroke]);
  assert.deepEqual(pixels, [background, [255, 255, 255, 255]]);
});

test('every click on Download gives a download, however quickly the clicks follow each other', async () => {
  const page = await openPage(env);
  const downloads = [];
  page.on('download', (file) => downloads.push(file));
  // Escape brings the panel up and Download hides it again, three times
  // without waiting for a file in between.
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('Escape');
    await page.click('#downloadButton');
  }
  for (let tries = 0; downloads.length < 3; tries++) {
    assert.ok(tries < 100, `${downloads.length} downloads of 3`);
    await page.waitForTimeout(50);
  }
  await page.waitForTimeout(300);
  assert.deepEqual(
    downloads.map((file) => file.suggestedFilename()),
    ['korvena.png', 'korvena.png', 'korvena.png'],
  );
});

// While failCapture is set, the canvases cannot be captured as bitmaps, the
// export's first step.
const failingCapture = `{
  const capture = window.createImageBitmap;
  window.createImageBitmap = (source, ...rest) =>
    window.failCapture && source instanceof HTMLCanvasElement
      ? Promise.reject(new Error('no capture'))
      : capture(source, ...rest);
}`;

test('a failed export says so on the console, starts no download and leaves the page working', async () => {
  const page = await openPage(env, { initScript: failingCapture });
  const errors = [];
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  const downloads = [];
  page.on('download', (file) => downloads.push(file));
  await page.evaluate(() => (window.failCapture = true));
  await openPanel(page);
  await page.click('#downloadButton');
  for (let tries = 0; errors.length === 0; tries++) {
    assert.ok(tries < 100, 'the failed export left no message on the console');
    await page.waitForTimeout(50);
  }
  assert.match(errors[0], /could not be exported.*no capture/);
  assert.equal(await panelShown(page), false);

  await page.evaluate(() => (window.failCapture = false));
  await drag(page, [
    [250, 100],
    [280, 120],
  ]);
  await waitForPaint(page, [[265, 110]]);
  await page.keyboard.press('Control+z');
  await waitForPaint(page, [[265, 110]], false);
  assert.equal((await download(page)).suggestedFilename(), 'korvena.png');
  assert.equal(downloads.length, 1);
});
