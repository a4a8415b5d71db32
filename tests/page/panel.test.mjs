import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  clickToggle,
  drag,
  openPage,
  openPanel,
  panelShown,
  readPixels,
  setSlider,
  useBrowser,
  waitForPaint,
} from './helpers.mjs';

const env = useBrowser();

test('Escape shows and hides the panel, with modifiers held too', async () => {
  const page = await openPage(env);
  for (const keys of ['Escape', 'Control+Escape', 'Shift+Escape']) {
    await page.keyboard.press(keys);
    assert.equal(await panelShown(page), true, `${keys} shows`);
    await page.keyboard.press(keys);
    assert.equal(await panelShown(page), false, `${keys} hides`);
  }
});

test('only a click on the backdrop itself hides the panel', async () => {
  const page = await openPage(env, { width: 800, height: 700 });
  await openPanel(page);
  const gapBelowBrush = await page.evaluate(() => {
    const brush = document.querySelector('.control-group:has(#colorPicker)').getBoundingClientRect();
    return [brush.left + brush.width / 2, brush.bottom + 5];
  });
  const inside = [
    ['heading', () => page.click('.modal-title')],
    ['a row label', () => page.click('label[for="sectors"]')],
    ['the gap between two rows', () => page.mouse.click(...gapBelowBrush)],
    ['a divider', () => page.click('.divider >> nth=0')],
    ['the footer', () => page.click('.modal-footer', { position: { x: 5, y: 5 } })],
  ];
  for (const [where, click] of inside) {
    await click();
    assert.equal(await panelShown(page), true, `a click on ${where} leaves the panel shown`);
  }
  await page.mouse.click(5, 5);
  assert.equal(await panelShown(page), false);
  // The settings button lies under the backdrop while the panel is shown.
  await openPanel(page);
  await page.mouse.click(760, 40);
  assert.equal(await panelShown(page), false);
});

test('in a short window the open panel scrolls, and the closed one stops scrolling once faded out', async () => {
  const page = await openPage(env, { width: 800, height: 400 });
  const body = () =>
    page.evaluate(() => {
      const element = document.querySelector('.modal-body');
      return {
        overflow: getComputedStyle(element).overflowY,
        scrollTop: element.scrollTop,
        // The layout's width, which the panel's zoom while fading leaves alone.
        rowWidth: document.querySelector('.control-group:has(#sectors)').offsetWidth,
      };
    });
  assert.equal((await body()).overflow, 'hidden', 'closed after load');
  await openPanel(page);
  assert.equal((await body()).overflow, 'auto', 'open');
  await page.locator('#redoButton').scrollIntoViewIfNeeded();
  const scrolled = await body();
  assert.ok(scrolled.scrollTop > 0, 'the last row is scrolled into view');

  await page.keyboard.press('Escape');
  assert.deepEqual(await body(), scrolled, 'the rows stay in place while the panel fades out');
  await page.waitForFunction(
    () => getComputedStyle(document.querySelector('.modal-body')).overflowY === 'hidden',
  );
  await page.keyboard.press('Escape');
  assert.deepEqual(await body(), scrolled, 'reopened where it was left');
});

test('the actions close the panel, a change of any control leaves it open', async () => {
  const withStroke = async (page) => {
    await page.keyboard.press('Escape');
    await drag(page, [
      [300, 100],
      [340, 100],
    ]);
    await page.keyboard.press('Escape');
  };
  const cases = [
    ['the close button', true, async (page) => page.click('#closeModalButton')],
    [
      'Download',
      true,
      async (page) => Promise.all([page.waitForEvent('download'), page.click('#downloadButton')]),
    ],
    ['Clear Canvas', true, async (page) => page.click('#clearButton')],
    [
      'Undo',
      true,
      async (page) => {
        await withStroke(page);
        await page.click('#undoButton');
      },
    ],
    [
      'Redo',
      true,
      async (page) => {
        await withStroke(page);
        await page.keyboard.press('Control+z');
        await openPanel(page);
        await page.click('#redoButton');
      },
    ],
    ['the brush colour', false, (page) => page.locator('#colorPicker').fill('#123456')],
    ['the background colour', false, (page) => page.locator('#backgroundColorPicker').fill('#123456')],
    ['the size slider', false, (page) => setSlider(page, 'lineWidth', 7)],
    ['the sectors slider', false, (page) => setSlider(page, 'sectors', 5)],
    ['the guides', false, (page) => clickToggle(page, 'guidesToggle')],
    ['rainbow', false, (page) => clickToggle(page, 'rainbowToggle')],
    ['the eraser', false, (page) => clickToggle(page, 'eraserToggle')],
    [
      'glow and its strength',
      false,
      async (page) => {
        await clickToggle(page, 'glowToggle');
        await page.waitForFunction(
          () => getComputedStyle(document.getElementById('glowStrengthControl')).visibility === 'visible',
        );
        await setSlider(page, 'glowStrength', 20);
      },
    ],
  ];
  for (const [what, closes, act] of cases) {
    const page = await openPage(env);
    await openPanel(page);
    await act(page);
    assert.equal(await panelShown(page), !closes, `${what} ${closes ? 'closes' : 'leaves open'} the panel`);
  }
});

test('the value displays and the guides follow the sliders while they are dragged', async () => {
  const page = await openPage(env, { height: 700 });
  await openPanel(page);
  const slider = await page.locator('#sectors').boundingBox();
  const y = slider.y + slider.height / 2;
  const readout = () =>
    page.evaluate(() => [
      document.getElementById('sectors').value,
      document.getElementById('sectorsValue').textContent,
    ]);
  // The thumb sits at 10 of the 34 steps.
  await page.mouse.move(slider.x + 9 + ((slider.width - 18) * 10) / 34, y);
  await page.mouse.down();
  await page.mouse.move(slider.x + slider.width / 2, y);
  const [middle, shownMiddle] = await readout();
  assert.equal(shownMiddle, middle);
  assert.ok(Number(middle) > 12 && Number(middle) < 36, `the slider stands at ${middle} halfway`);
  await page.mouse.move(slider.x + slider.width + 20, y);
  await page.mouse.up();
  assert.deepEqual(await readout(), ['36', '36']);
  // 36 sectors put a guide at 10 degrees below the horizontal.
  const along10 = Array.from({ length: 40 }, (_, i) => {
    const r = 30 + i;
    return [200 + r * Math.cos(Math.PI / 18), 350 + r * Math.sin(Math.PI / 18)];
  });
  assert.ok((await readPixels(page, 'guideCanvas', along10)).some((p) => p[3] > 0));

  await setSlider(page, 'lineWidth', 5);
  assert.equal(await page.locator('#lineWidthValue').textContent(), '5');
});

test('eraser mode switches rainbow and glow off and locks them and the brush colour until it ends', async () => {
  const page = await openPage(env);
  await openPanel(page);
  await clickToggle(page, 'rainbowToggle');
  await clickToggle(page, 'glowToggle');
  const controls = () =>
    page.evaluate(() => {
      const [rainbow, glow, colour] = ['rainbowToggle', 'glowToggle', 'colorPicker'].map((id) =>
        document.getElementById(id),
      );
      return {
        checked: [rainbow.checked, glow.checked],
        disabled: [rainbow.disabled, glow.disabled, colour.disabled],
        strengthRow: document.getElementById('glowStrengthControl').classList.contains('visible'),
      };
    });
  assert.deepEqual(await controls(), {
    checked: [true, true],
    disabled: [false, false, false],
    strengthRow: true,
  });

  await clickToggle(page, 'eraserToggle');
  assert.deepEqual(await controls(), {
    checked: [false, false],
    disabled: [true, true, true],
    strengthRow: false,
  });
  // Neither the switch nor the label flips a locked toggle.
  await page.click('.toggle-switch:has(#rainbowToggle) .slider', { force: true });
  await page.click('label[for="glowToggle"]', { force: true });
  assert.deepEqual((await controls()).checked, [false, false]);

  await page.click('label[for="eraserToggle"]');
  assert.deepEqual(await controls(), {
    checked: [false, false],
    disabled: [false, false, false],
    strengthRow: false,
  });
});

test('the first stroke after eraser mode is drawn in the brush colour chosen before it', async () => {
  const page = await openPage(env);
  await openPanel(page);
  await page.locator('#colorPicker').fill('#00ff00');
  await setSlider(page, 'lineWidth', 6);
  await clickToggle(page, 'eraserToggle');
  await clickToggle(page, 'eraserToggle');
  await page.keyboard.press('Escape');
  await drag(page, [
    [300, 100],
    [340, 100],
  ]);
  await waitForPaint(page, [[320, 100]]);
  assert.deepEqual(await readPixels(page, 'drawingCanvas', [[320, 100]]), [[0, 255, 0, 255]]);
});

test('a disabled Undo or Redo button takes no clicks', async () => {
  const page = await openPage(env);
  await openPanel(page);
  await page.evaluate(() => {
    window.clicked = [];
    document.addEventListener('click', (e) => window.clicked.push(e.target.closest('button')?.id), true);
  });
  await page.click('#undoButton', { force: true });
  await page.click('#redoButton', { force: true });
  await page.click('#closeModalButton');
  assert.deepEqual(await page.evaluate(() => window.clicked), ['closeModalButton']);
});

test('Clear Canvas empties the drawing and keeps the background colour and the guides', async () => {
  const page = await openPage(env);
  await openPanel(page);
  await page.locator('#backgroundColorPicker').fill('#336699');
  await page.keyboard.press('Escape');
  await drag(page, [
    [300, 100],
    [340, 100],
  ]);
  await waitForPaint(page, [[320, 100]]);
  const guides = await page.evaluate(() => document.getElementById('guideCanvas').toDataURL());
  await openPanel(page);
  await page.click('#clearButton');
  await waitForPaint(page, [[320, 100]], false);
  assert.deepEqual(
    await page.evaluate(() => [
      document.getElementById('guideCanvas').toDataURL(),
      document.getElementById('guideCanvas').style.backgroundColor,
    ]),
    [guides, 'rgb(51, 102, 153)'],
  );
});
