// Times the drawing page against a naive reference of the literal path, in
// Debian's Chromium with real input, at two window sizes. The reference is
// made from our page at run time by swapping the bodies of the functions that
// know how a snapshot is held (and of the export) for the literal ones: a
// PNG data URL encoded at stroke start and sizing, an Image decoded on undo,
// an export encoded on the page's thread. Both pages run in the same browser,
// one after the other at each size, so every figure has a baseline taken on
// the same machine at the same moment. A bare floor page then shows what any
// page needs at least on this machine for a press and a sizing.
//
//   node bench/page_bench.mjs [--rounds N] [--size 800x600@1] [--walk]
//
// With --walk it runs only a long session of our page instead, as the window
// benchmark's: 300 short strokes with two undos and a redo after every tenth,
// the renderer's and the browser's whole tree's memory every 50 strokes.
//
// The page marks each function whose body the reference swaps with the
// comment line below, just above the function. The benchmark stops before
// measuring anything when the page's marks and the swapped functions differ.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { exportFloorPage, floorPage, pageFolder, probe, withBodies } from './pages.mjs';
import { clickToggle, launchChromium, openPanel, setSlider } from '../tests/page/helpers.mjs';

const usage = `usage: node bench/page_bench.mjs [--rounds N] [--size 1920x1080@2|800x600@1] [--walk]
  --rounds N   rounds of each timed action (5 by default)
  --size S     only this window size (both by default)
  --walk       only the memory of a long session of our page`;
if (process.argv.includes('--help')) {
  console.log(usage);
  process.exit(0);
}

const MARK = "// Rewritten by the benchmark's naive reference.";
const option = (name) =>
  process.argv.includes(name) ? process.argv[process.argv.indexOf(name) + 1] : undefined;
const rounds = Number(option('--rounds')) || 5;

const naiveBodies = {
  takeSnapshot: 'return drawingCanvas.toDataURL();',
  prepareSnapshot: '',
  pictureChanged: '',
  snapshotShown: '',
  keepSnapshots: '',
  snapshotImage: 'return null;',
  loadSnapshotImage: `return new Promise((resolve, reject) => {
          const image = new Image();
          image.onload = () => resolve(image);
          image.onerror = reject;
          image.src = snapshot;
        });`,
  prepareExport: '',
  downloadCanvas: `whenPictureReady(() => {
          const tempCanvas = document.createElement('canvas');
          const tempCtx = tempCanvas.getContext('2d');
          tempCanvas.width = drawingCanvas.width;
          tempCanvas.height = drawingCanvas.height;
          tempCtx.fillStyle = state.backgroundColor;
          tempCtx.fillRect(0, 0, tempCanvas.width, tempCanvas.height);
          if (state.showGuides) tempCtx.drawImage(guideCanvas, 0, 0);
          tempCtx.drawImage(drawingCanvas, 0, 0);
          const link = document.createElement('a');
          link.download = 'korvena.png';
          link.href = tempCanvas.toDataURL('image/png');
          link.click();
        });`,
};

// The functions that the page marks for the reference must be exactly the
// ones it swaps: a mark without a literal body here, or a swapped function
// that the page no longer marks, ends the benchmark before it measures.
function checkMarks(html) {
  const marked = [...html.matchAll(new RegExp(`${MARK}\\n\\s*function (\\w+)\\(`, 'g'))].map(
    ([, name]) => name,
  );
  const swapped = Object.keys(naiveBodies);
  const problems = [
    ...swapped.filter((name) => !marked.includes(name)).map((name) => `no function ${name} is marked`),
    ...marked
      .filter((name) => !swapped.includes(name))
      .map((name) => `function ${name} is marked but has no literal body`),
  ];
  if (problems.length > 0) {
    console.error(
      `page_bench: the naive reference cannot be made from src/index.html:\n  ${problems.join('\n  ')}\n` +
        `The page marks each function with the line "${MARK}" just above it;\n` +
        'naiveBodies in bench/page_bench.mjs holds their literal bodies.',
    );
    process.exit(1);
  }
}

async function serve() {
  const ours = await readFile(join(pageFolder, 'index.html'), 'utf8');
  checkMarks(ours);
  const pages = {
    '/index.html': ours,
    '/naive.html': withBodies(ours, naiveBodies),
    '/floor.html': floorPage,
    '/export-floor.html': await exportFloorPage(),
  };
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    try {
      const body = pages[path] ?? (await readFile(join(pageFolder, path.replace(/^\/+/, ''))));
      const type = path.endsWith('.html')
        ? 'text/html'
        : path.endsWith('.css')
          ? 'text/css'
          : 'text/javascript';
      response.writeHead(200, { 'content-type': type });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A realistic drawing: curved strokes of the default 12 sectors, some wide,
// some in rainbow or with glow, filling the window around its centre.
function strokePath(k, width, height) {
  const cx = width / 2;
  const cy = height / 2;
  const r0 = (0.12 + (0.33 * ((k * 7) % 11)) / 11) * Math.min(width, height);
  return Array.from({ length: 40 }, (_, i) => {
    const t = i / 39;
    const angle = 0.15 + 0.5 * t + k * 0.21;
    const r = r0 * (1 + 0.35 * Math.sin(3 * t + k));
    return [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
  });
}

async function cdpDrag(cdp, points, spacing = 16) {
  const send = (type, [x, y], buttons) =>
    cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons, clickCount: 1 });
  await send('mouseMoved', points[0], 0);
  await send('mousePressed', points[0], 1);
  for (const point of points.slice(1)) {
    await send('mouseMoved', point, 1);
    await pause(spacing);
  }
  await send('mouseReleased', points.at(-1), 0);
}

async function closePanel(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(
    () => getComputedStyle(document.getElementById('settingsModal')).visibility === 'hidden',
  );
}

async function drawRealistic(page, cdp, { width, height }, strokes) {
  for (let k = 0; k < strokes; k++) {
    if (k % 10 === 3 || k % 10 === 7) {
      await openPanel(page);
      await clickToggle(page, k % 10 === 3 ? 'rainbowToggle' : 'glowToggle');
      await setSlider(page, 'lineWidth', 2 + (k % 5) * 2);
      await closePanel(page);
    }
    await cdpDrag(cdp, strokePath(k, width, height), 4);
  }
}

// In MB, the whole tree's PSS, or only that of the processes of one type.
async function processTreePss(browserCdp, type = null) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  let kb = 0;
  for (const { id, type: processType } of processInfo) {
    if (type && processType !== type) continue;
    try {
      kb += Number((await readFile(`/proc/${id}/smaps_rollup`, 'utf8')).match(/^Pss:\s+(\d+)/m)[1]);
    } catch {}
  }
  return kb / 1024;
}

async function collectGarbage(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.detach();
}

// The marks of one kind, once the frame after each has ended.
const takeMarks = (page, type) =>
  page.evaluate(
    (type) =>
      new Promise((resolve) => {
        const look = () => {
          const found = window.benchMarks.filter((m) => m.type === type);
          if (found.some((m) => m.end === null)) return requestAnimationFrame(look);
          window.benchMarks = window.benchMarks.filter((m) => m.type !== type);
          resolve(found);
        };
        look();
      }),
    type,
  );

// Waits until the Drawing canvas has paint (or none) at a point given as a
// fraction of the window, and answers when that was seen, in page time.
// With a width, only a canvas already sized for that window width counts.
// With onScreen, it answers when the frame that shows it has ended instead:
// the first look runs as a task of its own, before or after the next frame as
// it happens, and one before it reads the canvas's pixels ahead of that
// frame's painting, which then goes uncounted.
function waitForPixel(page, [fx, fy], painted, width = null, onScreen = false) {
  return page.evaluate(
    ([fx, fy, painted, width, onScreen]) =>
      new Promise((resolve, reject) => {
        setTimeout(
          () =>
            reject(new Error(`the canvas did not become ${painted ? 'painted' : 'blank'} at ${fx}, ${fy}`)),
          60_000,
        );
        const canvas = document.getElementById('drawingCanvas');
        const ctx = canvas.getContext('2d');
        // Called by a frame, look has its time; the frame that shows what it
        // found is then that one, else the next.
        const look = (frameTime) => {
          const x = Math.floor(fx * canvas.width);
          const y = Math.floor(fy * canvas.height);
          const sized = width === null || canvas.style.width === `${width}px`;
          if (!(sized && canvas.width > 0 && ctx.getImageData(x, y, 1, 1).data[3] > 0 === painted))
            requestAnimationFrame(look);
          else if (!onScreen) resolve(performance.now());
          else {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve(performance.now());
            const afterFrame = () => channel.port2.postMessage(0);
            if (frameTime === undefined) requestAnimationFrame(afterFrame);
            else afterFrame();
          }
        };
        look();
      }),
    [fx, fy, painted, width, onScreen],
  );
}

// A short wide stroke in a corner, beyond the reach of the drawing: its
// pixels tell whether the picture with it (or without it) is on the canvas.
async function markerStroke(page, cdp, { width, height }) {
  await openPanel(page);
  await setSlider(page, 'lineWidth', 20);
  await closePanel(page);
  const y = height * 0.04;
  await cdpDrag(
    cdp,
    [
      [width * 0.02, y],
      [width * 0.04, y],
      [width * 0.06, y],
    ],
    16,
  );
  return [0.04, 0.04];
}

// Stroke start and the frames of the first second of a stroke.
async function timeStrokes(page, cdp, size) {
  const starts = [];
  const gaps = [];
  for (let r = 0; r < rounds; r++) {
    await pause(1500);
    await takeMarks(page, 'mousedown');
    const t0 = await page.evaluate(() => performance.now());
    await cdpDrag(cdp, strokePath(40 + r, size.width, size.height), 16);
    const [down] = await takeMarks(page, 'mousedown');
    starts.push(down.end - down.start);
    gaps.push(
      await page.evaluate(
        ([from, to]) => {
          const times = window.frameTimes.filter((t) => t >= from && t <= to);
          let gap = 0;
          for (let i = 1; i < times.length; i++) gap = Math.max(gap, times[i] - times[i - 1]);
          return gap;
        },
        [t0, down.start + 1000],
      ),
    );
  }
  return { stroke_start_ms: median(starts), stroke_gap_ms: median(gaps) };
}

// Each resize event until the end of the frame that shows the marker back on
// a canvas of the new size, over a series that shrinks the window and gives it
// back. Read as soon as it is there, the marker came ahead of the floor's
// frame at 1920 x 1080 @2 in all six sizings, and after the drawing page's in
// the first, which took that frame's painting and compositing of both
// canvases (27-40 ms) in the drawing page's figure alone.
async function timeSizings(page, size, marker) {
  const sizes = [
    [Math.round(size.width * 0.8), Math.round(size.height * 0.85)],
    [size.width, size.height],
  ];
  const resizes = [];
  for (let r = 0; r < rounds; r++) {
    for (const [width, height] of sizes) {
      await takeMarks(page, 'resize');
      await page.setViewportSize({ width, height });
      const seen = await waitForPixel(page, marker, true, width, true);
      const events = await takeMarks(page, 'resize');
      resizes.push(seen - events[0].start);
    }
  }
  return median(resizes);
}

// Export: the longest stretch in which the page's thread ran no task,
// from the click on Download until the file arrives.
async function timeExports(page) {
  const blocks = [];
  for (let r = 0; r < Math.min(rounds, 3); r++) {
    await openPanel(page);
    await pause(1000);
    await page.evaluate(() => {
      window.longestBlock = 0;
      let last = performance.now();
      const channel = new MessageChannel();
      window.beating = true;
      channel.port1.onmessage = () => {
        const now = performance.now();
        window.longestBlock = Math.max(window.longestBlock, now - last);
        last = now;
        if (window.beating) channel.port2.postMessage(0);
      };
      channel.port2.postMessage(0);
    });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#downloadButton')]);
    await download.path();
    blocks.push(
      await page.evaluate(() => {
        window.beating = false;
        return window.longestBlock;
      }),
    );
  }
  return median(blocks);
}

async function openPage(browser, origin, file, size) {
  const context = await browser.newContext({
    viewport: { width: size.width, height: size.height },
    deviceScaleFactor: size.dpr,
    acceptDownloads: true,
  });
  const page = await context.newPage();
  await page.addInitScript(probe);
  await page.addInitScript(scriptTimer);
  await page.goto(`${origin}/${file}`);
  return { context, page, cdp: await context.newCDPSession(page) };
}

// The page's own script for each movement with a button held, in
// benchScript: from the probe's capturing listener to a bubbling one on
// window, which runs after the page's listeners on the canvas. The canvas
// paints what it was told to draw with the next frame, so this is the work a
// page does per movement beside the picture itself.
const scriptTimer = () => {
  window.benchScript = [];
  let start = 0;
  window.addEventListener('mousemove', () => (start = performance.now()), true);
  window.addEventListener('DOMContentLoaded', () =>
    window.addEventListener('mousemove', (e) => {
      if (e.buttons) window.benchScript.push(performance.now() - start);
    }),
  );
};
const takeScript = (page) => page.evaluate(() => window.benchScript.splice(0));

// The costliest stroke step (36 sectors, glow 30, width 20, set up by the
// caller): each movement of a short stroke until the frame after it has ended,
// and the page's script for each.
async function timeStep36(page, cdp, size) {
  await takeMarks(page, 'mousemove');
  await takeScript(page);
  const path = strokePath(60, size.width, size.height).slice(0, 12);
  await cdpDrag(cdp, path, 60);
  const moves = await takeMarks(page, 'mousemove');
  return {
    step: median(moves.slice(2).map((m) => m.end - m.start)),
    script: median((await takeScript(page)).slice(1)),
  };
}

// The floor page's figures for the metrics it can show.
async function measureFloor(browser, origin, size) {
  const { context, page, cdp } = await openPage(browser, origin, 'floor.html', size);
  await takeMarks(page, 'mousemove');
  const result = await timeStrokes(page, cdp, size);
  // A plain line per movement: the least a stroke step can take.
  result.step36_ms = median((await takeMarks(page, 'mousemove')).map((m) => m.end - m.start));
  result.step36_script_ms = median(await takeScript(page));
  // The same picture as the costliest step, drawn by the bare page: what
  // that picture takes here whatever draws it.
  await page.evaluate(() => (window.floorStroke = { sectors: 36, width: 20, glow: 30, rainbow: false }));
  await pause(1500);
  ({ step: result.step36_picture_ms, script: result.step36_script_picture_ms } = await timeStep36(
    page,
    cdp,
    size,
  ));
  await page.evaluate(() => (window.floorStroke = null));
  result.resize_ms = await timeSizings(page, size, [0.04, 0.04]);
  await context.close();
  const exporting = await openPage(browser, origin, 'export-floor.html', size);
  await exporting.page.waitForFunction(() => document.getElementById('undoButton').disabled);
  result.export_block_ms = await timeExports(exporting.page);
  await exporting.context.close();
  return result;
}

async function measure(browser, browserCdp, origin, file, size) {
  const { context, page, cdp } = await openPage(browser, origin, file, size);
  await page.waitForFunction(() => document.getElementById('undoButton').disabled);
  const result = {};

  // Memory: from one stroke's snapshot to thirty, after collecting garbage.
  await cdpDrag(cdp, strokePath(0, size.width, size.height), 4);
  await pause(2000);
  await collectGarbage(page);
  const before = await processTreePss(browserCdp);
  await drawRealistic(page, cdp, size, 31);
  await pause(3000);
  await collectGarbage(page);
  result.snapshots_mb = (await processTreePss(browserCdp)) - before;

  process.stderr.write('  stroke start and the frames\n');
  Object.assign(result, await timeStrokes(page, cdp, size));

  process.stderr.write('  undo of the newest snapshot\n');
  // Undo of the newest snapshot: a marker stroke, then Ctrl+Z until the
  // marker is gone from the canvas.
  const undos = [];
  for (let r = 0; r < rounds; r++) {
    const marker = await markerStroke(page, cdp, size);
    await waitForPixel(page, marker, true);
    await pause(1500);
    await takeMarks(page, 'keydown');
    const gone = waitForPixel(page, marker, false);
    await page.keyboard.press('Control+z');
    const seen = await gone;
    const [key] = (await takeMarks(page, 'keydown')).filter((m) => m.start <= seen);
    undos.push(seen - key.start);
  }
  result.undo_ms = median(undos);

  process.stderr.write('  sizing\n');
  // Sizing: each resize event until the drawing is back, marked by a stroke
  // put where no copy of the drawing lies.
  const marker = await markerStroke(page, cdp, size);
  await waitForPixel(page, marker, true);
  await pause(1500);
  result.resize_ms = await timeSizings(page, size, marker);

  process.stderr.write('  drift\n');
  // Drift: twenty sizings, each waited for, ending at the starting size.
  await page.evaluate(() => {
    const canvas = document.getElementById('drawingCanvas');
    window.pictureBefore = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  });
  for (let i = 1; i <= 20; i++) {
    const [width, height] =
      i === 20
        ? [size.width, size.height]
        : [Math.round(size.width * (0.6 + 0.02 * i)), Math.round(size.height * (0.9 - 0.01 * i))];
    await page.setViewportSize({ width, height });
    await waitForPixel(page, marker, true, width);
  }
  await pause(500);
  result.resize_drift = await page.evaluate(() => {
    const canvas = document.getElementById('drawingCanvas');
    const after = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let drift = 0;
    for (let i = 0; i < after.length; i++)
      drift = Math.max(drift, Math.abs(after[i] - window.pictureBefore[i]));
    delete window.pictureBefore;
    return drift;
  });

  process.stderr.write('  export\n');
  result.export_block_ms = await timeExports(page);

  process.stderr.write('  the costliest stroke step\n');
  // The costliest stroke step: 36 sectors, glow 30, width 20.
  await openPanel(page);
  await setSlider(page, 'sectors', 36);
  await setSlider(page, 'lineWidth', 20);
  if (!(await page.isChecked('#glowToggle'))) await clickToggle(page, 'glowToggle');
  await setSlider(page, 'glowStrength', 30);
  await closePanel(page);
  ({ step: result.step36_ms, script: result.step36_script_ms } = await timeStep36(page, cdp, size));

  await context.close();
  return result;
}

const metrics = [
  'stroke_start_ms',
  'stroke_gap_ms',
  'undo_ms',
  'resize_ms',
  'resize_drift',
  'export_block_ms',
  'snapshots_mb',
  'step36_ms',
  'step36_script_ms',
];
const sizes = [
  { name: '1920x1080@2', width: 1920, height: 1080, dpr: 2 },
  { name: '800x600@1', width: 800, height: 600, dpr: 1 },
].filter(({ name }) => !option('--size') || name === option('--size'));

// The long session: short plain strokes at places all over the window, two
// undos and a redo after every tenth, the memory read every WALK_STEP
// strokes a moment after the last one, when the page has had time to finish
// what a stroke's end leaves it to do. The same walk as the window
// benchmark's.
const WALK_STROKES = 300;
const WALK_STEP = 50;

async function walk(browser, browserCdp, origin, size) {
  const { context, page, cdp } = await openPage(browser, origin, 'index.html', size);
  await page.waitForFunction(() => document.getElementById('undoButton').disabled);
  const readings = { renderer: [], tree: [] };
  const read = async () => {
    await pause(2000);
    readings.renderer.push(await processTreePss(browserCdp, 'renderer'));
    readings.tree.push(await processTreePss(browserCdp));
    process.stderr.write(
      `  ${(readings.tree.length - 1) * WALK_STEP} strokes: renderer ${fmt(readings.renderer.at(-1))} MB, tree ${fmt(readings.tree.at(-1))} MB\n`,
    );
  };
  await read();
  for (let k = 1; k <= WALK_STROKES; k++) {
    // Places spread over the window by the golden angle, each a short dash.
    const angle = k * 2.39996;
    const reach = 0.05 + (0.4 * ((k * 37) % 100)) / 100;
    const x = size.width / 2 + reach * size.width * Math.cos(angle);
    const y = size.height / 2 + reach * size.height * Math.sin(angle);
    await pause(50);
    await cdpDrag(
      cdp,
      Array.from({ length: 6 }, (_, i) => [x + 6 * i, y + 3 * i]),
      16,
    );
    await pause(300);
    if (k % 10 === 0)
      for (const keys of ['Control+z', 'Control+z', 'Control+y']) {
        await page.keyboard.press(keys);
        await pause(300);
      }
    if (k % WALK_STEP === 0) await read();
  }
  await context.close();
  return readings;
}

const fmt = (v) => (Math.abs(v) >= 100 ? v.toFixed(0) : v.toFixed(1));
const server = await serve();
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await launchChromium();
const browserCdp = await browser.newBrowserCDPSession();
if (process.argv.includes('--walk')) {
  const lines = [];
  console.log(
    `${'memory (PSS, MB)'.padEnd(18)} ${'size'.padEnd(12)} ${Array.from({ length: WALK_STROKES / WALK_STEP + 1 }, (_, i) => String(i * WALK_STEP).padStart(6)).join(' ')}`,
  );
  for (const size of sizes) {
    process.stderr.write(`the long session at ${size.name}\n`);
    const readings = await walk(browser, browserCdp, origin, size);
    for (const [name, values] of Object.entries(readings)) {
      console.log(
        `${name.padEnd(18)} ${size.name.padEnd(12)} ${values.map((v) => fmt(v).padStart(6)).join(' ')}`,
      );
      const [early, late] = [values[1], values[WALK_STROKES / WALK_STEP]];
      lines.push(
        `walk_${name}_pss_mb@${size.name} after${WALK_STEP}=${fmt(early)} after${WALK_STROKES}=${fmt(late)} growth=${(late / early).toFixed(2)}`,
      );
    }
  }
  for (const line of lines) console.log(line);
  await browser.close();
  server.close();
  process.exit(0);
}
const results = {};
for (const size of sizes) {
  for (const [variant, file] of [
    ['ours', 'index.html'],
    ['naive', 'naive.html'],
  ]) {
    process.stderr.write(`measuring ${variant} at ${size.name}\n`);
    results[size.name] = {
      ...results[size.name],
      [variant]: await measure(browser, browserCdp, origin, file, size),
    };
  }
  process.stderr.write(`measuring the floor at ${size.name}\n`);
  results[size.name].floor = await measureFloor(browser, origin, size);
}
await browser.close();
server.close();

const ratio = (ours, naive) => (ours === 0 ? (naive === 0 ? '1' : 'inf') : (naive / ours).toFixed(2));
// The floor column is the bare page's figure, where it has one; the picture
// column the bare page drawing the same picture, for the costliest step.
const pictureFloor = (floor, metric) => floor[metric.replace(/_ms$/, '_picture_ms')];
console.log(
  `${'metric'.padEnd(18)} ${'size'.padEnd(12)} ${'ours'.padStart(9)} ${'naive'.padStart(9)} ${'ratio'.padStart(7)} ${'floor'.padStart(9)} ${'picture'.padStart(9)}`,
);
for (const metric of metrics) {
  for (const size of sizes) {
    const { ours, naive, floor } = results[size.name];
    const least = metric in floor ? fmt(floor[metric]) : '-';
    const picture = pictureFloor(floor, metric);
    console.log(
      `${metric.padEnd(18)} ${size.name.padEnd(12)} ${fmt(ours[metric]).padStart(9)} ${fmt(naive[metric]).padStart(9)} ${ratio(ours[metric], naive[metric]).padStart(7)} ${least.padStart(9)} ${(picture === undefined ? '-' : fmt(picture)).padStart(9)}`,
    );
  }
}
// The first size's line carries the metric's bare name; the others add their size.
for (const metric of metrics) {
  for (const [i, size] of sizes.entries()) {
    const { ours, naive, floor } = results[size.name];
    const picture = pictureFloor(floor, metric);
    console.log(
      `${metric}${i ? `@${size.name}` : ''} ours=${fmt(ours[metric])} naive=${fmt(naive[metric])} ratio=${ratio(ours[metric], naive[metric])}` +
        (picture === undefined ? '' : ` picture_floor=${fmt(picture)}`),
    );
  }
}
