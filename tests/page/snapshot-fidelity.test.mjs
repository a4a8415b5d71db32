import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickToggle, drag, openPage, openPanel, picture, setSlider, useBrowser } from './helpers.mjs';

const env = useBrowser();

async function waitForPicture(page, expected, context) {
  for (let tries = 0; tries < 100; tries++) {
    if ((await picture(page)) === expected) return;
    await page.evaluate(() => new Promise(requestAnimationFrame));
  }
  assert.fail(`${context}: the picture differs from the one recorded`);
}

// Every encoding worker the page has started, and whether it has stopped.
function watchWorkers(page) {
  const workers = [];
  page.on('worker', (worker) => {
    const entry = { stopped: false };
    worker.on('close', () => (entry.stopped = true));
    workers.push(entry);
  });
  return workers;
}

// Snapshots below the top of a stack are held compressed, the top ones as
// copies; either way undo and redo must bring back every pixel, including
// the half-transparent ones of glow, rainbow and erased edges. Halfway, the
// page is left idle until its encoding worker has stopped, so the later
// snapshots are encoded by a worker started anew. At a ratio of 4 the canvas
// is large enough for a snapshot to be held in several strips.
test('undo and redo bring back each earlier picture exactly, at every depth', async () => {
  for (const deviceScaleFactor of [1, 2, 4]) {
    const page = await openPage(env, { deviceScaleFactor });
    const workers = watchWorkers(page);
    await openPanel(page);
    await clickToggle(page, 'glowToggle');
    await clickToggle(page, 'rainbowToggle');
    await setSlider(page, 'lineWidth', 6);
    await page.keyboard.press('Escape');
    const pictures = [await picture(page)];
    const strokes = [
      [
        [150, 100],
        [180, 120],
        [210, 110],
      ],
      [
        [120, 180],
        [160, 200],
      ],
      [
        [250, 90],
        [260, 140],
        [240, 170],
      ],
      [
        [100, 80],
        [130, 60],
      ],
      [
        [280, 200],
        [300, 220],
      ],
    ];
    for (const [index, points] of strokes.entries()) {
      await drag(page, points);
      pictures.push(await picture(page));
      if (index === 2) {
        for (let tries = 0; !(workers.length > 0 && workers.every((w) => w.stopped)); tries++) {
          assert.ok(tries < 100, 'the idle encoding worker never stopped');
          await page.waitForTimeout(100);
        }
      }
    }
    await openPanel(page);
    await clickToggle(page, 'eraserToggle');
    await page.keyboard.press('Escape');
    await drag(page, [
      [140, 100],
      [260, 160],
    ]);
    for (let k = pictures.length - 1; k >= 0; k--) {
      await page.keyboard.press('Control+z');
      await waitForPicture(page, pictures[k], `ratio ${deviceScaleFactor}, undo to picture ${k}`);
    }
    for (let k = 1; k < pictures.length; k++) {
      await page.keyboard.press('Control+y');
      await waitForPicture(page, pictures[k], `ratio ${deviceScaleFactor}, redo to picture ${k}`);
    }
    assert.ok(workers.length >= 2, 'no encoding worker was started after the idle one stopped');
  }
});

// A snapshot of a large canvas is copied a strip a task after the stroke's
// end; an action that arrives before the last strip must find the whole
// picture all the same.
test('an action arriving while the copy after a stroke is half done keeps every picture', async () => {
  const cases = [
    { action: 'undo', undos: 1, expected: 'before' },
    { action: 'undo then redo', undos: 1, redos: 1, expected: 'after' },
    { action: 'stroke then undo', stroke: true, undos: 1, expected: 'after' },
    { action: 'stroke then two undos', stroke: true, undos: 2, expected: 'before' },
    { action: 'clear then undo', clear: true, undos: 1, expected: 'after' },
  ];
  const page = await openPage(env, { width: 600, height: 450, deviceScaleFactor: 4 });
  for (const { action, ...steps } of cases) {
    await page.reload();
    await page.waitForFunction(() => document.getElementById('undoButton').disabled);
    await page.evaluate(() => {
      const canvas = document.getElementById('drawingCanvas');
      const fire = (type, [clientX, clientY]) =>
        canvas.dispatchEvent(new MouseEvent(type, { clientX, clientY, bubbles: true, cancelable: true }));
      window.strokeThrough = (points) => {
        fire('mousedown', points[0]);
        for (const point of points.slice(1)) fire('mousemove', point);
        fire('mouseup', points.at(-1));
      };
    });
    // A first stroke, so that "before" is a picture of its own.
    await drag(page, [
      [100, 300],
      [500, 120],
    ]);
    const before = await picture(page);
    const after = await page.evaluate(async (steps) => {
      strokeThrough([
        [80, 60],
        [300, 400],
        [520, 90],
      ]);
      const canvas = document.getElementById('drawingCanvas');
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      // The copy begins in a timer after the next frame; this timer runs
      // right after that one, with most strips still to copy.
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      if (steps.stroke)
        strokeThrough([
          [40, 400],
          [560, 40],
        ]);
      if (steps.clear) document.getElementById('clearButton').click();
      for (let k = 0; k < (steps.undos ?? 0); k++) document.getElementById('undoButton').click();
      for (let k = 0; k < (steps.redos ?? 0); k++) document.getElementById('redoButton').click();
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
      return `${canvas.width}x${canvas.height}:${digest.join(',')}`;
    }, steps);
    assert.notEqual(after, before);
    await waitForPicture(page, steps.expected === 'after' ? after : before, action);
  }
});

// Keys held down on a large canvas: each step asks for a picture that must
// be decoded first, and one that a later step has passed before it was
// decoded is never drawn. Only the pictures drawn clear the Drawing canvas.
test('a burst of undos or redos ends on its exact picture without drawing the ones it passes', async () => {
  const page = await openPage(env, {
    width: 600,
    height: 450,
    deviceScaleFactor: 4,
    initScript: () => {
      window.drawingClears = 0;
      const clearRect = CanvasRenderingContext2D.prototype.clearRect;
      CanvasRenderingContext2D.prototype.clearRect = function (...args) {
        if (this.canvas.id === 'drawingCanvas') window.drawingClears++;
        return clearRect.apply(this, args);
      };
    },
  });
  await openPanel(page);
  await clickToggle(page, 'glowToggle');
  await page.keyboard.press('Escape');
  const pictures = [];
  for (let k = 0; k < 12; k++) {
    await drag(page, [
      [60 + 40 * k, 100 + 20 * k],
      [90 + 40 * k, 130 + 15 * k],
    ]);
    pictures.push(await picture(page));
  }
  const cdp = await page.context().newCDPSession(page);
  for (const [letter, code, keyCode, expected] of [
    ['z', 'KeyZ', 90, pictures[1]],
    ['y', 'KeyY', 89, pictures[11]],
  ]) {
    // Long enough for the snapshots below the tops to be compressed.
    await page.waitForTimeout(1500);
    await page.evaluate(() => (window.drawingClears = 0));
    const key = (type, key, code, keyCode, modifiers) =>
      cdp.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, modifiers });
    await Promise.all([
      key('rawKeyDown', 'Control', 'ControlLeft', 17, 2),
      ...Array.from({ length: 10 }, () => [
        key('rawKeyDown', letter, code, keyCode, 2),
        key('keyUp', letter, code, keyCode, 2),
      ]).flat(),
      key('keyUp', 'Control', 'ControlLeft', 17, 0),
    ]);
    await waitForPicture(page, expected, `ten presses of Ctrl+${letter}`);
    const drawn = await page.evaluate(() => window.drawingClears);
    assert.ok(drawn <= 3, `ten presses of Ctrl+${letter} drew ${drawn} pictures`);
  }
});
