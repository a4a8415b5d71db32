import { test } from 'node:test';
import assert from 'node:assert/strict';
import { drag, openPage, useBrowser } from './helpers.mjs';

const env = useBrowser();

// Runs before the page: keeps every canvas the page makes off the document
// and every bitmap it makes or gets from a worker, so that what the page
// still holds can be read without asking a collector. WebKit frees an
// unreferenced canvas or bitmap only when its collector runs, which such
// objects do not prompt, so for the memory of a long session a canvas counts
// until the page releases it (by giving it no pixels) and a bitmap until it
// is closed or handed to a worker.
function watchPictureMemory() {
  const canvases = [];
  const bitmaps = [];
  const PageWorker = Worker;
  const collect = (value) => {
    if (value instanceof ImageBitmap) bitmaps.push(value);
    else if (value && typeof value === 'object') Object.values(value).forEach(collect);
  };
  window.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', ({ data }) => collect(data));
    }
  };
  const PageOffscreenCanvas = OffscreenCanvas;
  window.OffscreenCanvas = class extends PageOffscreenCanvas {
    constructor(width, height) {
      super(width, height);
      canvases.push(this);
    }
  };
  const createBitmap = window.createImageBitmap;
  window.createImageBitmap = (...args) =>
    createBitmap(...args).then((bitmap) => (bitmaps.push(bitmap), bitmap));
  const transfer = PageOffscreenCanvas.prototype.transferToImageBitmap;
  PageOffscreenCanvas.prototype.transferToImageBitmap = function () {
    const bitmap = transfer.call(this);
    bitmaps.push(bitmap);
    return bitmap;
  };
  // In pictures the size of the Drawing canvas.
  window.heldPictures = () => {
    const { width, height } = document.getElementById('drawingCanvas');
    let pixels = 0;
    for (const image of [...canvases, ...bitmaps]) pixels += image.width * image.height;
    return pixels / (width * height);
  };
}

// Every snapshot the next action may need stays raw: the tops of both stacks,
// the picture shown and one on its way to the canvas. The other snapshots of
// the history are compressed, and whatever has left the history holds
// nothing. A large canvas holds each snapshot in several strips.
test('after many strokes, undos, redos, sizings and clears the page holds only the pictures the history needs', async () => {
  const page = await openPage(env, { deviceScaleFactor: 2, initScript: watchPictureMemory });
  const held = async (context) => {
    // The encoding after a change runs in the background: wait for it.
    let pictures;
    for (let tries = 0; tries < 50; tries++) {
      pictures = await page.evaluate(() => window.heldPictures());
      if (pictures <= 4) return;
      await page.waitForTimeout(200);
    }
    assert.fail(`${context}: the page holds ${pictures.toFixed(1)} pictures`);
  };
  for (let k = 0; k < 45; k++) {
    const [x, y] = [30 + ((k * 37) % 340), 30 + ((k * 53) % 240)];
    await drag(page, [
      [x, y],
      [x + 10, y + 4],
      [x + 20, y + 2],
    ]);
    if (k % 5 === 4)
      for (const key of ['Control+z', 'Control+z', 'Control+y']) await page.keyboard.press(key);
    if (k === 20) await page.setViewportSize({ width: 360, height: 280 });
    if (k === 30) await page.evaluate(() => document.getElementById('clearButton').click());
    if (k % 15 === 14) await held(`after ${k + 1} strokes`);
  }
  for (let k = 0; k < 30; k++) await page.keyboard.press('Control+z');
  await held('after undoing everything');
  for (let k = 0; k < 12; k++) await page.keyboard.press('Control+y');
  await held('after twelve redos');
});
