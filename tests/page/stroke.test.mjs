import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  clickToggle,
  drag,
  findPageFunction,
  openPage,
  openPanel,
  pageFolder,
  paintedPixels,
  readPixels,
  setSlider,
  useBrowser,
  waitForPaint,
} from './helpers.mjs';

const env = useBrowser();

// The window is 400 by 300 CSS px throughout, so the centre is (200, 150).
const center = [200, 150];

// Where the copies of points belong, worked out in polar form: every copy
// keeps the distance from the centre, the turned copies add i sector angles
// (clockwise on screen) and the mirrored ones negate the angle first. Copy
// 2i is turned, copy 2i + 1 mirrored.
function expectedCopies(points, sectors, [cx, cy] = center) {
  const polar = points.map(([x, y]) => [Math.hypot(x - cx, y - cy), Math.atan2(y - cy, x - cx)]);
  const cartesian = (r, a) => [cx + r * Math.cos(a), cy + r * Math.sin(a)];
  const copies = [];
  for (let i = 0; i < sectors; i++) {
    const turn = (i * 2 * Math.PI) / sectors;
    copies.push(polar.map(([r, a]) => cartesian(r, a + turn)));
    copies.push(polar.map(([r, a]) => cartesian(r, -a + turn)));
  }
  return copies;
}

function distanceToSegment([px, py], [[ax, ay], [bx, by]]) {
  const [dx, dy] = [bx - ax, by - ay];
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

async function setSectors(page, sectors) {
  await openPanel(page);
  await setSlider(page, 'sectors', sectors);
  await page.keyboard.press('Escape');
}

// The one function that places both the guides and the strokes, taken from
// the page's source and run in the page.
test('the symmetric copies turn clockwise about the centre and mirror across the horizontal line first', async () => {
  const html = await readFile(join(pageFolder, 'index.html'), 'utf8');
  const { start, end } = findPageFunction(html, 'symmetricCopies');
  // [window, sectors, point, places written out as [copy, x, y]]
  const cases = [
    [
      [400, 300],
      2,
      [250, 100],
      [
        [0, 250, 100],
        [1, 250, 200],
        [2, 150, 200],
        [3, 150, 100],
      ],
    ],
    // On the mirror line each mirrored copy falls on its turned one; a
    // quarter turn points down.
    [
      [400, 300],
      12,
      [300, 150],
      [
        [0, 300, 150],
        [1, 300, 150],
        [6, 200, 250],
        [7, 200, 250],
        [12, 100, 150],
      ],
    ],
    [
      [400, 300],
      36,
      [262, 138],
      [
        [18, 212, 212],
        [1, 262, 162],
      ],
    ],
    // An odd size puts the centre on a half pixel; a point there stays put.
    [[401, 301], 7, [200.5, 150.5], Array.from({ length: 14 }, (_, k) => [k, 200.5, 150.5])],
  ];
  const page = await openPage(env);
  const results = await page.evaluate(
    ([source, cases]) => {
      const symmetricCopies = new Function(`return ${source}`)();
      return cases.map(([[w, h], sectors, point]) => {
        const { turned, mirrored } = symmetricCopies(w, h, sectors, [point]);
        return turned.flatMap((copy, i) => [copy[0], mirrored[i][0]]);
      });
    },
    [html.slice(start, end), cases],
  );
  const close = ([x, y], [ex, ey]) => Math.abs(x - ex) < 1e-9 && Math.abs(y - ey) < 1e-9;
  for (const [k, [[w, h], sectors, point, written]] of cases.entries()) {
    const found = results[k];
    const expected = expectedCopies([point], sectors, [w / 2, h / 2]).map(([place]) => place);
    assert.equal(found.length, 2 * sectors, `${sectors} sectors: number of copies`);
    const check = (i, want) =>
      assert.ok(close(found[i], want), `${sectors} sectors, copy ${i}: ${found[i]}, not ${want}`);
    expected.forEach((want, i) => check(i, want));
    for (const [i, x, y] of written) check(i, [x, y]);
  }
});

test('one movement is painted at every turned and mirrored place and nowhere else', async () => {
  const movement = [
    [262, 138],
    [281, 127],
  ];
  for (const sectors of [12, 2, 5]) {
    const page = await openPage(env);
    if (sectors !== 12) await setSectors(page, sectors);
    await drag(page, movement);
    const copies = expectedCopies(movement, sectors);
    const middles = copies.map(([[ax, ay], [bx, by]]) => [(ax + bx) / 2, (ay + by) / 2]);
    await waitForPaint(page, middles);
    const strays = (await paintedPixels(page, 'drawingCanvas')).filter(
      ([x, y]) => !copies.some((copy) => distanceToSegment([x + 0.5, y + 0.5], copy) <= 2.5),
    );
    assert.deepEqual(strays, [], `${sectors} sectors: pixels painted away from every copy`);
    // The copies are distinct, so the number of separately painted places
    // shows that none was skipped or painted twice over another.
    assert.equal(new Set(middles.map(([x, y]) => `${Math.round(x)},${Math.round(y)}`)).size, 2 * sectors);
  }
});

test('the paint modes: brush colour and size, rainbow, glow', async () => {
  // A horizontal movement right of the centre; its own copy is sampled.
  const movement = [
    [300, 100],
    [340, 100],
  ];
  const onLine = [320, 100];
  const cases = [
    {
      name: 'a fresh page paints white, 2 px wide',
      setup: async () => {},
      expect: { onLine: [255, 255, 255, 255], painted: [[320, 100.5]], blank: [[320, 103]] },
    },
    {
      name: 'brush colour and size',
      setup: async (page) => {
        await page.locator('#colorPicker').fill('#ff0000');
        await setSlider(page, 'lineWidth', 10);
      },
      expect: { onLine: [255, 0, 0, 255], painted: [[320, 104]], blank: [[320, 107]] },
    },
    {
      // hsl(1, 100%, 70%) is rgb(255, 105, 102): the hue advanced once.
      name: 'the first rainbow step paints at hue 1',
      setup: async (page) => {
        await setSlider(page, 'lineWidth', 6);
        await clickToggle(page, 'rainbowToggle');
      },
      expect: { onLine: [255, 105, 102, 255], painted: [], blank: [[320, 106]] },
    },
    {
      name: 'glow paints beyond the line width in the stroke colour',
      setup: async (page) => {
        await page.locator('#colorPicker').fill('#00ff00');
        await setSlider(page, 'lineWidth', 6);
        await clickToggle(page, 'glowToggle');
      },
      expect: {
        onLine: [0, 255, 0, 255],
        painted: [
          [320, 106],
          [345, 100],
        ],
        blank: [],
      },
    },
  ];
  for (const { name, setup, expect } of cases) {
    const page = await openPage(env);
    await openPanel(page);
    await setup(page);
    await page.keyboard.press('Escape');
    await drag(page, movement);
    await waitForPaint(page, [onLine]);
    const [colour, ...others] = await readPixels(page, 'drawingCanvas', [
      onLine,
      ...expect.painted,
      ...expect.blank,
    ]);
    const tolerance = colour.map((channel, i) => Math.abs(channel - expect.onLine[i]) <= 1);
    assert.deepEqual(tolerance, [true, true, true, true], `${name}: colour ${colour}`);
    assert.deepEqual(
      others.map((pixel) => pixel[3] > 0),
      [...expect.painted.map(() => true), ...expect.blank.map(() => false)],
      name,
    );
  }
});

test('the rainbow hue advances once per step and goes on after rainbow is switched off and on', async () => {
  const page = await openPage(env);
  await openPanel(page);
  // Two sectors keep every copy out of the quarter where the samples lie.
  await setSlider(page, 'sectors', 2);
  await setSlider(page, 'lineWidth', 6);
  await clickToggle(page, 'rainbowToggle');
  await clickToggle(page, 'rainbowToggle');
  await clickToggle(page, 'rainbowToggle');
  await page.keyboard.press('Escape');
  // Three steps, then a stroke of one step elsewhere: hues 1, 2, 3, then 4.
  await drag(page, [
    [250, 60],
    [260, 60],
    [270, 60],
    [280, 60],
  ]);
  await drag(page, [
    [250, 90],
    [280, 90],
  ]);
  await waitForPaint(page, [
    [255, 60],
    [275, 60],
    [265, 90],
  ]);
  const green = (
    await readPixels(page, 'drawingCanvas', [
      [253, 60],
      [265, 60],
      [277, 60],
      [265, 90],
    ])
  ).map((p) => p[1]);
  // The green channel of hsl(h, 100%, 70%) is 0.4 + 0.6 * h / 60 for small h.
  const expected = [1, 2, 3, 4].map((h) => Math.round(255 * (0.4 + (0.6 * h) / 60)));
  assert.ok(
    green.every((g, i) => Math.abs(g - expected[i]) <= 1),
    `green ${green}, expected ${expected}`,
  );
});

test('the eraser leaves transparent pixels where it crosses paint', async () => {
  const page = await openPage(env);
  await openPanel(page);
  await setSlider(page, 'lineWidth', 8);
  await page.keyboard.press('Escape');
  await drag(page, [
    [300, 100],
    [340, 100],
  ]);
  await waitForPaint(page, [[320, 100]]);
  await openPanel(page);
  await clickToggle(page, 'eraserToggle');
  await page.keyboard.press('Escape');
  await drag(page, [
    [320, 80],
    [320, 120],
  ]);
  await waitForPaint(page, [[320, 100]], false);
  assert.deepEqual(
    (
      await readPixels(page, 'drawingCanvas', [
        [305, 100],
        [335, 100],
        [320, 85],
      ])
    ).map((p) => p[3]),
    [255, 255, 0],
  );
});

test('every mouse button draws; leaving the canvas ends the stroke for good', async () => {
  for (const button of ['left', 'middle', 'right']) {
    const page = await openPage(env);
    await drag(
      page,
      [
        [300, 100],
        [340, 100],
      ],
      { button },
    );
    await waitForPaint(page, [[320, 100]]);
  }
  const page = await openPage(env);
  // Down on the canvas, over the settings button, and back with the button held.
  await page.mouse.move(300, 40);
  await page.mouse.down();
  await page.mouse.move(330, 40);
  await page.mouse.move(376, 40);
  await page.mouse.move(300, 60);
  await page.mouse.move(340, 60);
  await page.mouse.up();
  await waitForPaint(page, [[315, 40]]);
  assert.deepEqual(
    (await readPixels(page, 'drawingCanvas', [[320, 60]])).map((p) => p[3]),
    [0],
  );
});

test('touch draws, and a touch records one snapshot: no second one from derived mouse events', async () => {
  const page = await openPage(env, { hasTouch: true });
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y]) => ({ x, y })) });
  await touch('touchStart', [[300, 100]]);
  await touch('touchMove', [[320, 100]]);
  await touch('touchMove', [[340, 100]]);
  await touch('touchEnd', []);
  // A tap draws nothing, yet it is a stroke start of its own.
  await touch('touchStart', [[100, 250]]);
  await touch('touchEnd', []);
  await waitForPaint(page, [
    [310, 100],
    [330, 100],
  ]);
  const buttons = () =>
    page.evaluate(() => ['undoButton', 'redoButton'].map((id) => document.getElementById(id).disabled));
  await page.keyboard.press('Control+z');
  assert.deepEqual(await buttons(), [false, false]);
  await page.keyboard.press('Control+z');
  await waitForPaint(
    page,
    [
      [310, 100],
      [330, 100],
    ],
    false,
  );
  assert.deepEqual(await buttons(), [true, false]);
});

// The guides are faint: look for any paint along a short run out of the centre.
async function guideDirections(page, w, h, degrees) {
  return page.evaluate(
    ([w, h, degrees]) => {
      const canvas = document.getElementById('guideCanvas');
      const ctx = canvas.getContext('2d');
      return degrees.map((deg) => {
        const a = (deg * Math.PI) / 180;
        let most = 0;
        for (let r = 20; r <= 60; r++) {
          const x = Math.floor(w / 2 + r * Math.cos(a));
          const y = Math.floor(h / 2 + r * Math.sin(a));
          const { data } = ctx.getImageData(x - 1, y - 1, 3, 3);
          for (let i = 3; i < data.length; i += 4) most = Math.max(most, data[i]);
        }
        return most > 0;
      });
    },
    [w, h, degrees],
  );
}

test('the guides run from the centre, line 0 to the right and the rest clockwise', async () => {
  const directions = [0, 45, 90, 120, 135, 180, 225, 240, 270, 315];
  const cases = [
    [2, [0, 180]],
    [3, [0, 120, 240]],
    [4, [0, 90, 180, 270]],
    [12, [0, 90, 120, 180, 240, 270]],
  ];
  for (const [sectors, shown] of cases) {
    const page = await openPage(env);
    if (sectors !== 12) await setSectors(page, sectors);
    assert.deepEqual(
      await guideDirections(page, 400, 300, directions),
      directions.map((d) => shown.includes(d)),
      `${sectors} sectors`,
    );
  }
});

test('guides off leave the Guide canvas empty; a sizing redraws them for the new centre', async () => {
  const page = await openPage(env);
  await page.setViewportSize({ width: 600, height: 300 });
  await page.waitForFunction(() => document.getElementById('guideCanvas').width === 600);
  assert.deepEqual(await guideDirections(page, 600, 300, [0, 90, 45]), [true, true, false]);
  // The old centre's vertical line would pass through (200, 100).
  assert.deepEqual(
    (await readPixels(page, 'guideCanvas', [[200, 100]])).map((p) => p[3]),
    [0],
  );

  await openPanel(page);
  await clickToggle(page, 'guidesToggle');
  assert.deepEqual(await paintedPixels(page, 'guideCanvas'), []);
  await page.setViewportSize({ width: 500, height: 300 });
  await page.waitForFunction(() => document.getElementById('guideCanvas').width === 500);
  assert.deepEqual(await paintedPixels(page, 'guideCanvas'), []);
  await clickToggle(page, 'guidesToggle');
  assert.deepEqual(await guideDirections(page, 500, 300, [0, 30, 45]), [true, true, false]);
});
