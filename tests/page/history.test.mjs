import { test } from 'node:test';
import assert from 'node:assert/strict';
import { drag, openPage, openPanel, panelShown, setSlider, useBrowser } from './helpers.mjs';

const env = useBrowser();

// Each marker stroke k is a short dash of its own in the upper left quarter
// of the 400 by 300 window. With two sectors no copy of any stroke lands
// there, so the dashes present tell which strokes the picture holds.
const markers = Array.from({ length: 31 }, (_, k) => [20 + 20 * (k % 8), 20 + 12 * Math.floor(k / 8)]);

async function pageWithTwoSectors() {
  const page = await openPage(env);
  await openPanel(page);
  await setSlider(page, 'sectors', 2);
  await page.keyboard.press('Escape');
  return page;
}

function stroke(page, k) {
  const [x, y] = markers[k];
  return drag(page, [
    [x, y],
    [x + 8, y],
  ]);
}

// Waits until the picture holds exactly the given strokes and the Undo and
// Redo buttons are disabled as given.
async function expectState(page, strokes, [undoDisabled, redoDisabled], context) {
  try {
    await page.waitForFunction(
      ([points, want, buttons]) => {
        const ctx = document.getElementById('drawingCanvas').getContext('2d');
        const present = points.flatMap(([x, y], k) =>
          ctx.getImageData(x + 4, y, 1, 1).data[3] > 0 ? [k] : [],
        );
        const disabled = ['undoButton', 'redoButton'].map((id) => document.getElementById(id).disabled);
        return JSON.stringify([present, disabled]) === JSON.stringify([want, buttons]);
      },
      [markers, strokes, [undoDisabled, redoDisabled]],
      { polling: 'raf', timeout: 10_000 },
    );
  } catch (error) {
    const found = await page.evaluate((points) => {
      const ctx = document.getElementById('drawingCanvas').getContext('2d');
      return [
        points.flatMap(([x, y], k) => (ctx.getImageData(x + 4, y, 1, 1).data[3] > 0 ? [k] : [])),
        ['undoButton', 'redoButton'].map((id) => document.getElementById(id).disabled),
      ];
    }, markers);
    assert.fail(
      `${context}: expected strokes ${strokes} and disabled ${[undoDisabled, redoDisabled]}, found ${JSON.stringify(found)}`,
    );
  }
}

const range = (n) => Array.from({ length: n }, (_, k) => k);
const repeat = (n, step) => Array.from({ length: n }, () => step);
const strokes = (ks) => ks.map((k) => ['stroke', k]);

// Steps: ['stroke', k], 'undo' (Ctrl+Z), 'redo' (Ctrl+Y), 'click' (a press
// without movement), 'clear' (from the panel), and ['expect', strokes,
// [undo disabled, redo disabled]]. The input of the steps between two
// expectations is sent in one go, without waiting for any of it to be
// handled, so that a stroke or a second undo arrives while the picture of an
// undo or redo is still being decoded.
const sequences = [
  {
    name: 'one stroke, undo, redo',
    steps: [
      ['stroke', 0],
      ['expect', [0], [false, true]],
      'undo',
      ['expect', [], [true, false]],
      'redo',
      ['expect', [0], [false, true]],
    ],
  },
  {
    name: '31 strokes: 30 undos and 30 redos, the first stroke stays',
    steps: [
      ...strokes(range(31)),
      ['expect', range(31), [false, true]],
      ...repeat(30, 'undo'),
      ['expect', [0], [true, false]],
      'undo',
      ['expect', [0], [true, false]],
      ...repeat(30, 'redo'),
      ['expect', range(31), [false, true]],
      'redo',
      ['expect', range(31), [false, true]],
    ],
  },
  {
    name: 'a new stroke empties redo',
    steps: [
      ...strokes([0, 1, 2]),
      'undo',
      'undo',
      ['expect', [0], [false, false]],
      ['stroke', 3],
      ['expect', [0, 3], [false, true]],
      'redo',
      ['expect', [0, 3], [false, true]],
    ],
  },
  {
    name: 'a press without movement records a snapshot and empties redo',
    steps: [
      ...strokes([0, 1]),
      'undo',
      ['expect', [0], [false, false]],
      'click',
      ['expect', [0], [false, true]],
      'undo',
      ['expect', [0], [false, false]],
      'undo',
      ['expect', [], [true, false]],
    ],
  },
  {
    name: 'clear can be undone, on a blank canvas too',
    steps: [
      'clear',
      ['expect', [], [false, true]],
      ...strokes([0, 1]),
      'clear',
      ['expect', [], [false, true]],
      'undo',
      ['expect', [0, 1], [false, false]],
      'redo',
      ['expect', [], [false, true]],
    ],
  },
  {
    name: 'a stroke begun before an undo is drawn lands on the undone picture',
    steps: [
      ...strokes([0, 1]),
      ['expect', [0, 1], [false, true]],
      'undo',
      ['stroke', 2],
      ['expect', [0, 2], [false, true]],
      'undo',
      ['expect', [0], [false, false]],
      'redo',
      ['expect', [0, 2], [false, true]],
    ],
  },
  {
    name: 'a stroke begun before a redo is drawn lands on the redone picture',
    steps: [
      ...strokes([0, 1]),
      'undo',
      ['expect', [0], [false, false]],
      'redo',
      ['stroke', 2],
      ['expect', [0, 1, 2], [false, true]],
      'undo',
      ['expect', [0, 1], [false, false]],
    ],
  },
  {
    name: 'a second undo before the first is drawn goes one step further',
    steps: [
      ...strokes([0, 1, 2]),
      ['expect', [0, 1, 2], [false, true]],
      'undo',
      'undo',
      ['expect', [0], [false, false]],
      'redo',
      'redo',
      ['expect', [0, 1, 2], [false, true]],
    ],
  },
  {
    name: 'a clear right after an undo clears the undone picture',
    steps: [
      ...strokes([0, 1]),
      ['expect', [0, 1], [false, true]],
      'undo',
      'clear',
      ['expect', [], [false, true]],
      'undo',
      ['expect', [0], [false, false]],
    ],
  },
];

// Queues the input of the given steps in the browser at once.
async function sendAtOnce(page, steps) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  const mouse = (type, [x, y], buttons) =>
    events.push([
      'Input.dispatchMouseEvent',
      { type, x, y, button: type === 'mouseMoved' && !buttons ? 'none' : 'left', buttons, clickCount: 1 },
    ]);
  const key = (type, key, code, keyCode, modifiers) =>
    events.push(['Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, modifiers }]);
  for (const step of steps) {
    const [kind, k] = [step].flat();
    if (kind === 'stroke') {
      const [x, y] = markers[k];
      mouse('mouseMoved', [x, y], 0);
      mouse('mousePressed', [x, y], 1);
      mouse('mouseMoved', [x + 8, y], 1);
      mouse('mouseReleased', [x + 8, y], 0);
    } else if (kind === 'click') {
      mouse('mousePressed', [380, 280], 1);
      mouse('mouseReleased', [380, 280], 0);
    } else {
      const [letter, code, keyCode] = kind === 'undo' ? ['z', 'KeyZ', 90] : ['y', 'KeyY', 89];
      key('rawKeyDown', 'Control', 'ControlLeft', 17, 2);
      key('rawKeyDown', letter, code, keyCode, 2);
      key('keyUp', letter, code, keyCode, 2);
      key('keyUp', 'Control', 'ControlLeft', 17, 0);
    }
  }
  await Promise.all(events.map(([method, params]) => cdp.send(method, params)));
  await cdp.detach();
}

test('undo and redo follow each sequence of strokes, clicks and clears', async () => {
  for (const { name, steps } of sequences) {
    const page = await pageWithTwoSectors();
    let batch = [];
    for (const [i, step] of steps.entries()) {
      const [kind, ...args] = [step].flat();
      if (kind === 'expect' || kind === 'clear') {
        await sendAtOnce(page, batch);
        batch = [];
      }
      if (kind === 'clear') {
        await openPanel(page);
        await page.click('#clearButton');
      } else if (kind === 'expect') await expectState(page, ...args, `${name}, step ${i}`);
      else batch.push(step);
    }
  }
});

test('undo keeps the background colour chosen after the stroke', async () => {
  const page = await pageWithTwoSectors();
  await stroke(page, 0);
  await openPanel(page);
  await page.locator('#backgroundColorPicker').fill('#336699');
  await page.click('#undoButton');
  await expectState(page, [], [true, false], 'after undo');
  assert.equal(
    await page.evaluate(() => document.getElementById('guideCanvas').style.backgroundColor),
    'rgb(51, 102, 153)',
  );
  assert.equal(await panelShown(page), false);
});

test('an undo after a sizing brings back the earlier picture stretched to the window', async () => {
  const page = await pageWithTwoSectors();
  await stroke(page, 0);
  await stroke(page, 1);
  await expectState(page, [0, 1], [false, true], 'before the sizing');
  await page.setViewportSize({ width: 600, height: 300 });
  await page.keyboard.press('Control+z');
  // One and a half times as wide now: stroke 0 (x 20 to 28) covers 30 to 42,
  // stroke 1 (x 40 to 48, now 60 to 72) is gone. The carried picture with
  // both strokes may show first, so the whole outcome is waited for at once.
  await page.waitForFunction(
    () => {
      const ctx = document.getElementById('drawingCanvas').getContext('2d');
      const painted = (x) => ctx.getImageData(x, 20, 1, 1).data[3] > 0;
      return ctx.canvas.width === 600 && painted(36) && !painted(66) && !painted(24);
    },
    null,
    { polling: 'raf', timeout: 10_000 },
  );
});

test('the shortcuts: Ctrl or Meta with z undoes, with y or Shift+Z redoes, Alt is not examined', async () => {
  const cases = [
    ['Control+z', 'undo'],
    ['Meta+z', 'undo'],
    ['Control+Alt+z', 'undo'],
    ['Control+y', 'redo'],
    ['Meta+y', 'redo'],
    ['Control+Shift+Z', 'redo'],
    ['Control+Shift+z', 'redo'],
    ['Meta+Shift+Z', 'redo'],
    ['z', 'nothing'],
    ['Shift+Z', 'nothing'],
    ['Alt+z', 'nothing'],
  ];
  const outcomes = {
    undo: [[], [true, false]],
    redo: [
      [0, 1],
      [false, true],
    ],
    nothing: [[0], [false, false]],
  };
  for (const [keys, outcome] of cases) {
    const page = await pageWithTwoSectors();
    await stroke(page, 0);
    await stroke(page, 1);
    await page.keyboard.press('Control+z');
    await expectState(page, [0], [false, false], `${keys}: before`);
    await page.keyboard.press(keys);
    await expectState(page, ...outcomes[outcome], keys);
  }
});

test('with empty stacks the shortcuts change nothing but still keep their default action from the web view', async () => {
  const page = await openPage(env);
  await openPanel(page);
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', (e) => window.prevented.push([e.key, e.defaultPrevented]));
  });
  for (const keys of ['Control+z', 'Control+y', 'Meta+Shift+Z']) await page.keyboard.press(keys);
  assert.equal(await panelShown(page), true);
  const prevented = await page.evaluate(() =>
    window.prevented.filter(([key]) => key !== 'Control' && key !== 'Meta' && key !== 'Shift'),
  );
  assert.deepEqual(prevented, [
    ['z', true],
    ['y', true],
    ['Z', true],
  ]);
});

test('an undo by keyboard closes a shown panel when there is something to undo', async () => {
  const page = await pageWithTwoSectors();
  await stroke(page, 0);
  await openPanel(page);
  await page.keyboard.press('Control+z');
  assert.equal(await panelShown(page), false);
  await openPanel(page);
  await page.keyboard.press('Control+z');
  assert.equal(await panelShown(page), true);
});
