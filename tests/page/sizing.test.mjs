import { test } from 'node:test';
import assert from 'node:assert/strict';
import { drag, openPage, openPanel, readPixels, setSlider, useBrowser, waitForPaint } from './helpers.mjs';

const env = useBrowser();

function surfaces(page) {
  return page.evaluate(() =>
    ['guideCanvas', 'drawingCanvas'].map((id) => {
      const canvas = document.getElementById(id);
      const { a, d } = canvas.getContext('2d').getTransform();
      return [canvas.width, canvas.height, canvas.style.width, canvas.style.height, a, d];
    }),
  );
}

test('the backing stores follow the device pixel ratio, fraction dropped', async () => {
  const cases = [
    // ratio, window, what the page reads as the ratio, backing store, scale
    [1.25, [401, 300], null, [501, 375], 1.25],
    [2, [400, 300], null, [800, 600], 2],
    [2, [400, 300], 'Object.defineProperty(window, "devicePixelRatio", { get: () => 0 })', [400, 300], 1],
    [
      2,
      [400, 300],
      'Object.defineProperty(window, "devicePixelRatio", { get: () => undefined })',
      [400, 300],
      1,
    ],
  ];
  for (const [deviceScaleFactor, [width, height], initScript, [bw, bh], scale] of cases) {
    const page = await openPage(env, { width, height, deviceScaleFactor, initScript });
    const expected = [bw, bh, `${width}px`, `${height}px`, scale, scale];
    assert.deepEqual(await surfaces(page), [expected, expected], `ratio ${deviceScaleFactor}, ${initScript}`);
  }
});

// With two sectors a movement in the upper left quarter has no copy there, so
// what is painted in that quarter is the movement itself.
async function twoSectors(page) {
  await openPanel(page);
  await setSlider(page, 'sectors', 2);
  await page.keyboard.press('Escape');
}

test('the drawing is stretched across sizings and comes back to its first size', async () => {
  const page = await openPage(env);
  await twoSectors(page);
  await drag(page, [
    [100, 60],
    [100, 90],
  ]);
  await waitForPaint(page, [[100, 75]]);
  await page.setViewportSize({ width: 800, height: 300 });
  await waitForPaint(page, [[200, 75]]);
  assert.deepEqual(
    (await readPixels(page, 'drawingCanvas', [[100, 75]])).map((p) => p[3]),
    [0],
  );
  await page.setViewportSize({ width: 400, height: 300 });
  await waitForPaint(page, [[100, 75]]);
  assert.deepEqual(
    (await readPixels(page, 'drawingCanvas', [[200, 75]])).map((p) => p[3]),
    [0],
  );
});

test('a fast series of sizings keeps the drawing, and so do the background colour and the guides', async () => {
  const page = await openPage(env);
  await twoSectors(page);
  await openPanel(page);
  await page.locator('#backgroundColorPicker').fill('#336699');
  await page.keyboard.press('Escape');
  await drag(page, [
    [100, 60],
    [100, 90],
  ]);
  await waitForPaint(page, [[100, 75]]);
  await Promise.all([500, 700, 300, 600].map((width) => page.setViewportSize({ width, height: 300 })));
  await page.setViewportSize({ width: 800, height: 300 });
  await waitForPaint(page, [[200, 75]]);
  assert.equal(
    await page.evaluate(() => document.getElementById('guideCanvas').style.backgroundColor),
    'rgb(51, 102, 153)',
  );
  // Two sectors: one horizontal guide through the new centre, dashed 4 on, 4 off.
  const alongGuide = Array.from({ length: 8 }, (_, i) => [720 + i, 150]);
  assert.ok((await readPixels(page, 'guideCanvas', alongGuide)).some((p) => p[3] > 0));
});

test('a stroke begun right after a sizing is not wiped, and its snapshot holds the carried drawing', async () => {
  const page = await openPage(env);
  await twoSectors(page);
  await drag(page, [
    [100, 60],
    [100, 90],
  ]);
  await waitForPaint(page, [[100, 75]]);
  await page.setViewportSize({ width: 800, height: 300 });
  await drag(page, [
    [150, 40],
    [180, 40],
  ]);
  await waitForPaint(page, [
    [200, 75],
    [165, 40],
  ]);
  await page.keyboard.press('Control+z');
  await waitForPaint(page, [[165, 40]], false);
  await waitForPaint(page, [[200, 75]]);
});

// The page in a frame stands in for a window that can shrink to nothing,
// which a browser window cannot.
test('a window without width or height holds the drawing until it has a size again', async () => {
  for (const collapsed of [{ width: 0 }, { height: 0 }]) {
    const page = await openPage(env);
    await page.setContent(
      `<style>body { margin: 0 }</style><iframe src="${env.origin}/index.html" style="display: block; border: 0; width: 400px; height: 300px"></iframe>`,
    );
    const frame = page.frames()[1];
    await frame.waitForFunction(() => document.getElementById('undoButton')?.disabled);
    await drag(page, [
      [100, 60],
      [100, 90],
    ]);
    await waitForPaint(frame, [[100, 75]]);

    const resizeFrame = (size) =>
      page.evaluate((size) => Object.assign(document.querySelector('iframe').style, size), size);
    await resizeFrame({
      width: '400px',
      height: '300px',
      ...Object.fromEntries(Object.entries(collapsed).map(([k, v]) => [k, `${v}px`])),
    });
    await frame.waitForFunction(() => {
      const canvas = document.getElementById('drawingCanvas');
      return canvas.width === 0 || canvas.height === 0;
    });
    // Let the snapshot taken on the way down come back while there is
    // nowhere to draw it.
    await frame.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
    await resizeFrame({ width: '400px', height: '300px' });
    await waitForPaint(frame, [[100, 75]]);
  }
});

// At a device pixel ratio of 2 the drawing is held in several strips, and a
// stroke across their border shows a seam wherever they are stretched apart.
// Every sizing of a series, however its picture is put together, shows the
// picture from before the series stretched as one image, exactly.
test('each sizing of a series stretches the picture from before it as one image, without seams', async () => {
  const page = await openPage(env, { deviceScaleFactor: 2 });
  await page.evaluate(() => {
    const original = document.getElementById('drawingCanvas');
    window.expectStretched = () => {
      const stretched = new OffscreenCanvas(original.width, original.height);
      stretched.getContext('2d').drawImage(window.before, 0, 0, original.width, original.height);
      return stretched;
    };
  });
  // Horizontal and slanted strokes over the strips' border (row 328 of 600).
  for (const y of [150, 160, 164, 170])
    await drag(page, [
      [60, y],
      [140, y + 6],
      [200, y - 4],
    ]);
  await waitForPaint(page, [[140, 166]]);
  await page.evaluate(() => {
    const canvas = document.getElementById('drawingCanvas');
    window.before = new OffscreenCanvas(canvas.width, canvas.height);
    window.before.getContext('2d').drawImage(canvas, 0, 0);
  });
  for (const [width, height] of [
    [300, 260],
    [350, 280],
    [380, 200],
    [400, 300],
  ]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction(
      (width) => document.getElementById('drawingCanvas').width === width * 2,
      width,
    );
    const differing = await page.evaluate(() => {
      const canvas = document.getElementById('drawingCanvas');
      const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const expected = window
        .expectStretched()
        .getContext('2d')
        .getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 0; i < shown.length; i++) if (shown[i] !== expected[i]) count++;
      return count;
    });
    assert.equal(differing, 0, `${width} × ${height}`);
  }
});
