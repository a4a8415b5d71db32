import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { newContext, openPage, openPanel, pageFolder, useBrowser } from './helpers.mjs';

const env = useBrowser();

test('the head and the controls carry their initial values', async () => {
  const page = await openPage(env);
  assert.deepEqual(
    await page.evaluate(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      standards: document.compatMode,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name="viewport"]').content,
      body: document.body.className,
    })),
    {
      title: 'Quorvine Korvena',
      lang: 'en',
      standards: 'CSS1Compat',
      charset: 'UTF-8',
      viewport: 'width=device-width, initial-scale=1.0, user-scalable=no',
      body: 'bg-gray-900 text-white font-sans overflow-hidden',
    },
  );

  const controls = [
    // id, type, min, max, step, value, checked, label text
    ['colorPicker', 'color', '', '', '', '#ffffff', false, 'Brush'],
    ['backgroundColorPicker', 'color', '', '', '', '#000000', false, 'Background'],
    ['lineWidth', 'range', '1', '20', '1', '2', false, 'Size'],
    ['sectors', 'range', '2', '36', '1', '12', false, 'Sectors'],
    ['guidesToggle', 'checkbox', '', '', '', 'on', true, 'Guides'],
    ['rainbowToggle', 'checkbox', '', '', '', 'on', false, 'Rainbow'],
    ['eraserToggle', 'checkbox', '', '', '', 'on', false, 'Eraser'],
    ['glowToggle', 'checkbox', '', '', '', 'on', false, 'Glow'],
    ['glowStrength', 'range', '2', '30', '1', '10', false, 'Strength'],
  ];
  const found = await page.evaluate(
    (ids) =>
      ids.map((id) => {
        const input = document.getElementById(id);
        const label = document.querySelector(`label[for="${id}"]`);
        return [
          id,
          input.type,
          input.min,
          input.max,
          input.step,
          input.value,
          input.checked,
          label.textContent,
        ];
      }),
    controls.map(([id]) => id),
  );
  assert.deepEqual(found, controls);

  assert.deepEqual(
    await page.evaluate(() =>
      ['lineWidthValue', 'sectorsValue', 'glowStrengthValue'].map(
        (id) => document.getElementById(id).textContent,
      ),
    ),
    ['2', '12', '10'],
  );

  const buttons = await page.evaluate(() =>
    [
      'openSettingsButton',
      'closeModalButton',
      'downloadButton',
      'undoButton',
      'redoButton',
      'clearButton',
    ].map((id) => {
      const button = document.getElementById(id);
      return [id, button.title, button.textContent.trim(), button.disabled];
    }),
  );
  assert.deepEqual(buttons, [
    ['openSettingsButton', 'Open Settings', '', false],
    ['closeModalButton', 'Close Settings', '', false],
    ['downloadButton', 'Download Image', 'Download', false],
    ['undoButton', 'Undo (Ctrl+Z)', 'Undo', true],
    ['redoButton', 'Redo (Ctrl+Y)', 'Redo', true],
    ['clearButton', '', 'Clear Canvas', false],
  ]);
});

test('the icon placeholders become icons at their sizes', async () => {
  const page = await openPage(env);
  await openPanel(page);
  const icons = await page.evaluate(() => ({
    placeholders: document.querySelectorAll('i[data-feather]').length,
    svgs: [...document.querySelectorAll('button svg')].map((svg) => {
      const style = getComputedStyle(svg);
      return [
        svg.parentElement.id,
        [...svg.classList].find((name) => name.startsWith('feather-')),
        svg.getAttribute('viewBox'),
        svg.getAttribute('stroke'),
        style.width,
        style.height,
      ];
    }),
  }));
  assert.deepEqual(icons, {
    placeholders: 0,
    svgs: [
      ['openSettingsButton', 'feather-menu', '0 0 24 24', 'currentColor', '24px', '24px'],
      ['closeModalButton', 'feather-x', '0 0 24 24', 'currentColor', '24px', '24px'],
      ['downloadButton', 'feather-download', '0 0 24 24', 'currentColor', '20px', '20px'],
      ['undoButton', 'feather-rotate-ccw', '0 0 24 24', 'currentColor', '20px', '20px'],
      ['redoButton', 'feather-rotate-cw', '0 0 24 24', 'currentColor', '20px', '20px'],
    ],
  });
});

test('the page asks for nothing but files of its own folder, by relative references', async (t) => {
  const html = await readFile(join(pageFolder, 'index.html'), 'utf8');
  const references = [...html.matchAll(/\b(?:src|href)="([^"]*)"/g)].map(([, ref]) => ref);
  assert.deepEqual(references.sort(), ['feather.min.js', 'tailwind.css']);

  const requests = [];
  const context = await newContext(env, { viewport: { width: 400, height: 300 } });
  t.after(() => context.close());
  context.on('request', (request) => requests.push(request.url()));
  const page = await context.newPage();
  const failed = [];
  page.on('requestfailed', (request) => failed.push(request.url()));
  await page.goto(`${env.origin}/`);
  await page.waitForFunction(() => document.getElementById('undoButton').disabled);
  await openPanel(page);
  // Data URLs and the page's own Blob URLs (its worker) are made in the page, not fetched.
  const local = requests.filter((url) => !url.startsWith('data:') && !url.startsWith('blob:'));
  assert.deepEqual(local.sort(), [
    `${env.origin}/`,
    `${env.origin}/feather.min.js`,
    `${env.origin}/tailwind.css`,
  ]);
  assert.deepEqual(failed, []);
});

test('the panel is laid out as the framework and the page styles promise', async () => {
  // [window width, expected content box width]
  for (const [width, contentWidth] of [
    [800, 400],
    [445, 400],
    [300, 270],
  ]) {
    const page = await openPage(env, { width, height: 900 });
    await openPanel(page);
    // The content box grows to full size over 0.3 s.
    await page.waitForFunction(
      () =>
        getComputedStyle(document.querySelector('.modal-content')).transform === 'none' ||
        getComputedStyle(document.querySelector('.modal-content')).transform === 'matrix(1, 0, 0, 1, 0, 0)',
    );
    const layout = await page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
      return {
        contentWidth: box('.modal-content').width,
        brushBelowHeading: (box('.control-group:has(#colorPicker)').top - box('.modal-title').bottom) / rem,
        canvases: ['guideCanvas', 'drawingCanvas'].map((id) => {
          const b = document.getElementById(id).getBoundingClientRect();
          return [b.left, b.top, b.width, b.height];
        }),
      };
    });
    assert.deepEqual(
      layout,
      {
        contentWidth,
        brushBelowHeading: 3,
        canvases: [
          [0, 0, width, 900],
          [0, 0, width, 900],
        ],
      },
      `window ${width} px wide`,
    );
  }
});

test('a drag over the panel selects no text, and a right-click on the drawing opens no menu', async () => {
  const page = await openPage(env);
  await page.evaluate(() => {
    window.contextMenus = [];
    window.addEventListener('contextmenu', (e) => window.contextMenus.push(e.defaultPrevented));
  });
  await page.mouse.click(100, 100, { button: 'right' });
  await openPanel(page);
  const heading = await page.locator('.modal-title').boundingBox();
  await page.mouse.move(heading.x, heading.y + heading.height / 2);
  await page.mouse.down();
  await page.mouse.move(heading.x + heading.width, heading.y + heading.height / 2, { steps: 5 });
  await page.mouse.up();
  await page.locator('.modal-title').dblclick();
  assert.deepEqual(await page.evaluate(() => [String(window.getSelection()), window.contextMenus]), [
    '',
    [true],
  ]);
});
