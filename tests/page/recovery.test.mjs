import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crc32, deflateSync } from 'node:zlib';
import { clickToggle, drag, newContext, openPanel, picture, setSlider, useBrowser } from './helpers.mjs';

const env = useBrowser();

// The host's side of the two recovery commands, held in this process so that
// it outlives the page's reloads: the settings, and the PNG that arrives in
// parts. It answers a fetch in parts much smaller than the page's, so that
// reading back takes many calls even for a small window.
function standInHost({ fetchedPart = 1000 } = {}) {
  const host = {
    settings: null,
    png: null,
    id: 0,
    arriving: null,
    fetchGate: null,
  };
  host.call = async (command, args) => {
    if (command === 'plugin:recovery|keep') {
      if (args.settings) host.settings = args.settings;
      if (args.part !== undefined) {
        if (args.offset === 0) host.arriving = { size: args.size, parts: [], received: 0 };
        assert.equal(args.offset, host.arriving?.received, 'the parts come in order');
        const bytes = Buffer.from(args.part, 'base64');
        host.arriving.parts.push(bytes);
        host.arriving.received += bytes.length;
        if (host.arriving.received === host.arriving.size) {
          host.png = Buffer.concat(host.arriving.parts);
          host.id += 1;
          host.arriving = null;
        }
      }
      return null;
    }
    if (command === 'plugin:recovery|fetch') {
      await host.fetchGate;
      if (!host.settings && !host.png) return null;
      const offset = args.offset ?? 0;
      if (args.id !== undefined && args.id !== host.id)
        throw `the picture ${args.id} is no longer the kept one`;
      if (host.png && offset >= host.png.length) throw `the kept picture has no byte ${offset}`;
      const picture = host.png && {
        id: host.id,
        size: host.png.length,
        part: host.png.subarray(offset, offset + fetchedPart).toString('base64'),
      };
      return { settings: host.settings, picture };
    }
    throw `Command ${command} not found`;
  };
  // Resolves once no picture is on its way and the one the host keeps shows
  // what the page's canvas shows: a quiet spell would not do, since the
  // worker may still be encoding the newest picture on a busy machine.
  host.handedOver = async (page) => {
    // Encoding a large picture takes seconds on a busy machine.
    const until = Date.now() + 30_000;
    while (!(host.png && !host.arriving && (await page.evaluate(keptIsShown, host.png.toString('base64'))))) {
      assert.ok(Date.now() < until, 'the page did not hand its picture over');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };
  return host;
}

// Whether the PNG, as Base64, holds the picture on the Drawing canvas. Both go
// through the browser's own decoder, which gives the same for the same pixels.
async function keptIsShown(kept) {
  const digest = async (png) => {
    const bitmap = await createImageBitmap(png);
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    return new Uint8Array(await crypto.subtle.digest('SHA-256', data)).join(',');
  };
  const shown = await new Promise((resolve) => document.getElementById('drawingCanvas').toBlob(resolve));
  const bytes = Uint8Array.from(atob(kept), (c) => c.charCodeAt(0));
  // A kept PNG that does not decode is not the picture shown.
  const keptDigest = await digest(new Blob([bytes])).catch(() => null);
  return keptDigest === (await digest(shown));
}

// The page with the shell's script interface standing in front of the host
// above, as the shell puts it in every page of the application.
async function openWithHost(host, { width = 400, height = 300, deviceScaleFactor = 1, initScript } = {}) {
  const context = await newContext(env, { viewport: { width, height }, deviceScaleFactor });
  await context.exposeBinding('korvenaHost', (_, command, args) => host.call(command, args));
  await context.addInitScript(() => {
    window.__KORVENA__ = { core: { invoke: (command, args) => window.korvenaHost(command, args) } };
  });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  page.consoleErrors = [];
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.location().url.endsWith('/favicon.ico'))
      page.consoleErrors.push(message.text());
  });
  await page.goto(`${env.origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('undoButton').disabled);
  return page;
}

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => document.getElementById('undoButton').disabled);
}

async function expectPicture(page, expected, context) {
  const until = Date.now() + 30_000;
  let found;
  // Each look reads every pixel on the page's thread, which the restoring
  // needs too: looking without a pause would starve it on a busy machine.
  while ((found = await picture(page)) !== expected && Date.now() < until)
    await new Promise((resolve) => setTimeout(resolve, 250));
  assert.equal(found, expected, `${context}: the picture differs from the one before the reload`);
}

// What the panel shows of every setting, as a user would see it.
function panelSettings(page) {
  return page.evaluate(() => {
    const ids = ['colorPicker', 'backgroundColorPicker', 'lineWidth', 'sectors', 'glowStrength'];
    const toggles = ['guidesToggle', 'rainbowToggle', 'eraserToggle', 'glowToggle'];
    const byId = (id) => document.getElementById(id);
    return {
      values: ids.map((id) => byId(id).value),
      shown: ['lineWidthValue', 'sectorsValue', 'glowStrengthValue'].map((id) => byId(id).textContent),
      toggles: toggles.map((id) => [byId(id).checked, byId(id).disabled]),
      colourLocked: byId('colorPicker').disabled,
      strengthRow: byId('glowStrengthControl').classList.contains('visible'),
      background: byId('guideCanvas').style.backgroundColor,
      panelShown: byId('settingsModal').classList.contains('modal-visible'),
    };
  });
}

// The settings the page holds, as it hands them over with its next change.
async function pageSettings(page, host) {
  host.settings = null;
  await page.evaluate(() =>
    document.getElementById('sectors').dispatchEvent(new Event('input', { bubbles: true })),
  );
  const until = Date.now() + 10_000;
  while (!host.settings && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 20));
  assert.ok(host.settings, 'the page did not hand its settings over');
  return host.settings;
}

const strokeA = [
  [150, 100],
  [180, 120],
  [210, 110],
];
const strokeB = [
  [120, 180],
  [160, 200],
  [150, 230],
];
// Round the centre, for a picture of many parts.
const ring = Array.from({ length: 40 }, (_, i) => [200 + 90 * Math.cos(i / 6), 150 + 70 * Math.sin(i / 6)]);

async function setDrawingSettings(page) {
  await openPanel(page);
  await page.fill('#backgroundColorPicker', '#203040');
  await page.fill('#colorPicker', '#ffcc00');
  await setSlider(page, 'lineWidth', 6);
  await setSlider(page, 'sectors', 7);
  await clickToggle(page, 'rainbowToggle');
  await clickToggle(page, 'glowToggle');
  await setSlider(page, 'glowStrength', 20);
  await clickToggle(page, 'guidesToggle');
  await page.keyboard.press('Escape');
}

// Each case draws, hands its picture over, is reloaded (at another size in
// one case) and must come back with every pixel: the picture it showed, or
// at another size the picture that a resize to it would show.
test('a reload brings back the picture and the settings the host was handed', async () => {
  const cases = [
    { name: 'plain', act: (page) => drag(page, strokeA) },
    {
      name: 'glow and rainbow, settings changed, at a ratio of 2',
      deviceScaleFactor: 2,
      act: async (page) => {
        await setDrawingSettings(page);
        await drag(page, strokeA);
        await drag(page, strokeB);
      },
    },
    {
      name: 'after undo',
      act: async (page) => {
        await drag(page, strokeA);
        await drag(page, strokeB);
        await page.keyboard.press('Control+z');
      },
    },
    {
      name: 'after clear',
      act: async (page, host) => {
        await drag(page, strokeA);
        await host.handedOver(page);
        await openPanel(page);
        await page.click('#clearButton');
      },
    },
    {
      name: 'in eraser mode, at a ratio of 4, in several parts',
      deviceScaleFactor: 4,
      act: async (page) => {
        await setDrawingSettings(page);
        await drag(page, ring);
        await openPanel(page);
        await clickToggle(page, 'eraserToggle');
        await page.keyboard.press('Escape');
        await drag(page, strokeB);
      },
    },
    {
      name: 'reloaded in a larger window',
      act: async (page) => {
        await drag(page, strokeA);
        await drag(page, strokeB);
      },
      resizeTo: { width: 520, height: 330 },
    },
    {
      name: 'without the runtime’s own Base64',
      initScript: () => {
        delete Uint8Array.prototype.toBase64;
        delete Uint8Array.fromBase64;
      },
      act: (page) => drag(page, strokeA),
    },
  ];
  for (const { name, act, resizeTo, ...options } of cases) {
    const host = standInHost();
    const page = await openWithHost(host, options);
    await act(page, host);
    await host.handedOver(page);
    if (resizeTo) {
      await page.setViewportSize(resizeTo);
      await page.waitForFunction(
        (width) => document.getElementById('drawingCanvas').width === width,
        resizeTo.width,
      );
    }
    const before = { picture: await picture(page), panel: await panelSettings(page) };
    const settings = await pageSettings(page, host);
    // More than one part's bytes, so that the picture travels in several;
    // its exact size varies from run to run (once 321,498 bytes, two parts).
    if (options.deviceScaleFactor === 4)
      assert.ok(host.png.length > 192 << 10, `${name}: ${host.png.length} bytes`);

    await openPanel(page);
    await reload(page);
    await expectPicture(page, before.picture, name);
    assert.deepEqual(await panelSettings(page), before.panel, `${name}: the panel`);
    assert.deepEqual(await pageSettings(page, host), settings, `${name}: the settings`);
    assert.deepEqual(page.consoleErrors, [], name);
    await page.context().close();
  }
});

test('a new run starts empty with the default settings, and a picture that does not decode is left out', async () => {
  const fresh = standInHost();
  const page = await openWithHost(fresh);
  const defaults = { picture: await picture(page), panel: await panelSettings(page) };
  await page.context().close();

  // The host holds settings and a PNG whose head is whole but whose pixels
  // are not.
  const broken = standInHost();
  const drawn = await openWithHost(broken);
  await openPanel(drawn);
  await setSlider(drawn, 'sectors', 9);
  await drawn.keyboard.press('Escape');
  await drag(drawn, strokeA);
  await broken.handedOver(drawn);
  broken.png = Buffer.concat([broken.png.subarray(0, 40), Buffer.alloc(broken.png.length - 40, 7)]);
  const settings = await pageSettings(drawn, broken);
  await reload(drawn);
  await drawn.waitForFunction(() => document.getElementById('sectorsValue').textContent === '9');
  for (const until = Date.now() + 10_000; drawn.consoleErrors.length === 0 && Date.now() < until;)
    await new Promise((resolve) => setTimeout(resolve, 50));
  assert.equal(drawn.consoleErrors.length, 1, drawn.consoleErrors.join('\n'));
  assert.match(
    drawn.consoleErrors[0],
    /^The kept drawing could not be restored; the page starts empty: its picture does not decode \(.+\)$/,
  );
  await expectPicture(drawn, defaults.picture, 'a picture that does not decode');
  assert.deepEqual(await pageSettings(drawn, broken), settings);
  // The page works on: a stroke draws and is handed over in its place.
  await drag(drawn, strokeB);
  await broken.handedOver(drawn);
  assert.notEqual(await picture(drawn), defaults.picture);
  await drawn.context().close();

  assert.deepEqual(
    defaults.panel,
    {
      values: ['#ffffff', '#000000', '2', '12', '10'],
      shown: ['2', '12', '10'],
      toggles: [
        [true, false],
        [false, false],
        [false, false],
        [false, false],
      ],
      colourLocked: false,
      strengthRow: false,
      background: 'rgb(0, 0, 0)',
      panelShown: false,
    },
    'a fresh page',
  );
});

// A stroke made while the kept picture is still on its way is not wiped by
// it: it waits, and lands on the restored picture.
test('a stroke during the restoring lands on the restored picture', async () => {
  const host = standInHost();
  const page = await openWithHost(host);
  await drag(page, strokeA);
  await host.handedOver(page);
  const restored = await picture(page);
  await drag(page, strokeB);
  await host.handedOver(page);
  const both = await picture(page);
  await page.keyboard.press('Control+z');
  await host.handedOver(page);

  let release;
  host.fetchGate = new Promise((resolve) => (release = resolve));
  await reload(page);
  await drag(page, strokeB);
  release();
  await expectPicture(page, both, 'stroke B on the restored stroke A');
  await page.keyboard.press('Control+z');
  await expectPicture(page, restored, 'undo of stroke B');
  await page.context().close();
});

// Holds back every job the page gives its PNG workers while workerJobs.holding
// is set, until the test sends them on.
function holdWorkerJobs() {
  const post = Worker.prototype.postMessage;
  window.workerJobs = { holding: false, held: [] };
  Worker.prototype.postMessage = function (...message) {
    if (!window.workerJobs.holding) return post.apply(this, message);
    window.workerJobs.held.push(() => post.apply(this, message));
  };
}

// The workers have the strips of the picture on screen while they encode it
// for the host; a sizing then must not wait for them with an empty canvas, but
// carry the picture across at once, as it does when they are idle. The host
// gets the third picture in the end either way.
test('a sizing while the picture on screen is encoded for the host carries it at once', async () => {
  const carried = [];
  for (const hold of [false, true]) {
    const host = standInHost();
    const page = await openWithHost(host, { initScript: holdWorkerJobs });
    for (const points of [strokeA, strokeB]) {
      await drag(page, points);
      await host.handedOver(page);
    }
    // Nothing else is left to encode: the next job is the host's copy of the
    // next picture, once it has rested.
    await page.evaluate((holding) => (window.workerJobs.holding = holding), hold);
    await drag(page, ring);
    if (hold) await page.waitForFunction(() => window.workerJobs.held.length > 0);
    else await host.handedOver(page);
    await page.setViewportSize({ width: 520, height: 330 });
    await page.waitForFunction(() => document.getElementById('drawingCanvas').width === 520);
    const shown = await picture(page);
    carried.push(shown);
    await page.evaluate(() => {
      window.workerJobs.holding = false;
      for (const send of window.workerJobs.held.splice(0)) send();
    });
    for (const until = Date.now() + 30_000; host.id < 3;) {
      assert.ok(Date.now() < until, `held ${hold}: the host got ${host.id} pictures`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await reload(page);
    await expectPicture(page, shown, `held ${hold}: reloaded`);
    assert.deepEqual(page.consoleErrors, []);
    await page.context().close();
  }
  assert.equal(carried[1], carried[0], 'the picture right after the sizing');
});

// A PNG whose rows use each of the five filters in turn, of opaque pixels (which a canvas gives
// back exactly), at the window's size: the picture the page restores is these pixels.
function pngWithEveryFilter(width, height) {
  const stride = width * 4;
  const pixels = Buffer.alloc(height * stride);
  // Random values, seeded, among which the last filter's predictions now and then tie.
  let seed = 7;
  for (let i = 0; i < pixels.length; i++) {
    seed = (seed * 1103515245 + 12345) % 2 ** 31;
    pixels[i] = i % 4 === 3 ? 255 : seed >> 23;
  }
  const filtered = [];
  for (let y = 0; y < height; y++) {
    const filter = y % 5;
    const at = (x, dy = 0) => (x < 0 || y + dy < 0 ? 0 : pixels[(y + dy) * stride + x]);
    const row = Buffer.alloc(stride + 1);
    row[0] = filter;
    for (let x = 0; x < stride; x++) {
      const [left, up, upLeft] = [at(x - 4), at(x, -1), at(x - 4, -1)];
      const estimate = left + up - upLeft;
      const [a, b, c] = [left, up, upLeft].map((v) => Math.abs(estimate - v));
      const predicted = [0, left, up, (left + up) >> 1, a <= b && a <= c ? left : b <= c ? up : upLeft][
        filter
      ];
      row[x + 1] = (at(x) - predicted) & 0xff;
    }
    filtered.push(row);
  }
  // With its checksum: where the browser's own decoder is exact, the page
  // leaves the PNG to it, and that decoder checks.
  const chunk = (type, data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), data])));
    return Buffer.concat([head, Buffer.from(type), data, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(filtered))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
  return { png, pixels };
}

// Chromium's own decoder gives a canvas's PNG back exactly, so the page leaves
// PNGs to it; a browser whose decoder is not exact (WebKit's) gets the page's
// own, which undoes the row filters itself. A page whose thread cannot decode
// a PNG at all stands in for such a browser here.
const decoders = [
  ["the browser's decoder", undefined],
  [
    "the page's own decoder",
    () => {
      const decode = window.createImageBitmap;
      window.createImageBitmap = (source, ...rest) =>
        source instanceof Blob ? Promise.reject(new Error('no decoder')) : decode(source, ...rest);
    },
  ],
];
for (const [decoder, initScript] of decoders)
  test(`a kept picture comes back exactly whichever filter each of its rows uses, through ${decoder}`, async () => {
    const host = standInHost();
    const { png, pixels } = pngWithEveryFilter(64, 48);
    Object.assign(host, { png, id: 1 });
    const page = await openWithHost(host, { width: 64, height: 48, initScript });
    await page.waitForFunction(() => {
      const canvas = document.getElementById('drawingCanvas');
      return canvas.getContext('2d').getImageData(0, 0, 1, 1).data[3] === 255;
    });
    const restored = await page.evaluate(() => {
      const canvas = document.getElementById('drawingCanvas');
      return [...canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data];
    });
    assert.deepEqual(Buffer.from(restored), pixels);
    await page.context().close();
  });
