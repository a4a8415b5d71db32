// The pages and the in-page probe that both benchmarks share: the one in
// Chromium (page_bench.mjs) and the one in korvena's own window
// (host/window_bench.cpp), which takes them as files:
//
//   node bench/pages.mjs OUT_DIR   writes floor.html, export-floor.html, probe.js
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import { findPageFunction } from '../tests/page/helpers.mjs';

export const pageFolder = fileURLToPath(new URL('../src/', import.meta.url));

// The export's floor: the same click, panel and download of a file that
// needs no picture work at all, neither at the click nor ahead of it.
export const exportFloorBodies = {
  prepareExport: '',
  downloadCanvas: `whenPictureReady(() => {
          const link = document.createElement('a');
          link.download = 'korvena.png';
          link.href = URL.createObjectURL(new Blob([]));
          link.click();
        });`,
};

// Replaces the body of each named inner function.
export function withBodies(html, bodies) {
  for (const [name, body] of Object.entries(bodies)) {
    const { bodyStart, end } = findPageFunction(html, name);
    html = `${html.slice(0, bodyStart)}\n        ${body}\n      ${html.slice(end - 1)}`;
  }
  return html;
}

// What this machine takes at least for the same events at the same size:
// two canvases that are sized to the window on every resize event, a line
// across the lower one and a spot painted where the marker stroke lies on
// the upper one, nothing at a press, and one plain line for each movement
// of a press. Where a goal is below these figures, no page can meet
// it here.
//
// With window.floorStroke = { sectors, width, glow, rainbow } set, each
// movement is instead drawn as the drawing page draws it with those settings
// (each turned and mirrored copy a path of its own, round caps, the glow as a
// shadow of the stroke's colour) and nothing else is done: the same picture's
// floor, for strokes whose drawing alone costs more than one line.
// window.keepFloorPicture(true) copies the picture as it is; every resize
// after it stretches that copy over the sized canvas instead of painting the
// marker (its marker is in the copy): the same picture's floor for carrying a
// drawing across a resize. false goes back to the marker.
export const floorPage = `<!DOCTYPE html>
<body style="margin:0; overflow:hidden; background:#111827">
<canvas id="guideCanvas" style="position:absolute"></canvas>
<canvas id="drawingCanvas" style="position:absolute"></canvas>
<script>
  const canvases = [guideCanvas, drawingCanvas];
  const guides = guideCanvas.getContext('2d');
  const drawing = drawingCanvas.getContext('2d');
  let kept = null;
  window.keepFloorPicture = (on) => {
    kept = null;
    if (!on) return;
    kept = document.createElement('canvas');
    kept.width = drawingCanvas.width;
    kept.height = drawingCanvas.height;
    kept.getContext('2d').drawImage(drawingCanvas, 0, 0);
  };
  function size() {
    const dpr = window.devicePixelRatio || 1;
    for (const canvas of canvases) {
      canvas.width = Math.floor(innerWidth * dpr);
      canvas.height = Math.floor(innerHeight * dpr);
      canvas.style.width = innerWidth + 'px';
      canvas.style.height = innerHeight + 'px';
    }
    guides.strokeStyle = '#444';
    guides.beginPath();
    guides.moveTo(0, 0);
    guides.lineTo(guideCanvas.width, guideCanvas.height);
    guides.stroke();
    if (kept) {
      drawing.drawImage(kept, 0, 0, drawingCanvas.width, drawingCanvas.height);
      return;
    }
    drawing.fillStyle = '#fff';
    drawing.fillRect(0.02 * drawingCanvas.width, 0.02 * drawingCanvas.height, 0.04 * drawingCanvas.width, 0.04 * drawingCanvas.height);
  }
  addEventListener('resize', size);
  size();
  let last = null;
  let hue = 0;
  window.floorStroke = null;
  function line(from, to, dpr) {
    drawing.beginPath();
    drawing.moveTo(from[0] * dpr, from[1] * dpr);
    drawing.lineTo(to[0] * dpr, to[1] * dpr);
    drawing.stroke();
  }
  function rosette({ sectors, width, glow, rainbow }, from, to, dpr) {
    const cx = innerWidth / 2;
    const cy = innerHeight / 2;
    const colour = rainbow ? 'hsl(' + (hue = (hue + 1) % 360) + ', 100%, 70%)' : '#fff';
    drawing.save();
    drawing.strokeStyle = colour;
    drawing.lineWidth = width * dpr;
    drawing.lineCap = 'round';
    drawing.lineJoin = 'round';
    if (glow) {
      drawing.shadowBlur = glow;
      drawing.shadowColor = colour;
    }
    for (let i = 0; i < sectors; i++) {
      const c = Math.cos((i * 2 * Math.PI) / sectors);
      const s = Math.sin((i * 2 * Math.PI) / sectors);
      for (const mirror of [1, -1]) {
        const place = ([x, y]) => [(x - cx) * c - mirror * (y - cy) * s + cx, (x - cx) * s + mirror * (y - cy) * c + cy];
        line(place(from), place(to), dpr);
      }
    }
    drawing.restore();
  }
  // A press only records where the stroke begins, as the drawing page, which
  // draws nothing before the first movement. In WebKit a press that paints
  // gets its frame at once instead of at the next tick of the frame clock:
  // a frame the drawing page has nothing to show in.
  drawingCanvas.addEventListener('mousedown', (e) => (last = [e.clientX, e.clientY]));
  drawingCanvas.addEventListener('mousemove', (e) => {
    if (!last) return;
    const dpr = window.devicePixelRatio || 1;
    const to = [e.clientX, e.clientY];
    if (window.floorStroke) rosette(window.floorStroke, last, to, dpr);
    else {
      drawing.strokeStyle = '#fff';
      drawing.lineWidth = 2 * dpr;
      line(last, to, dpr);
    }
    last = to;
  });
  drawingCanvas.addEventListener('mouseup', () => (last = null));
</script>`;

// Runs in the page before its own script: records input and resize times as
// the page's first listeners, and the end of the frame after each, which is
// when what the handlers drew is on screen.
export const probe = () => {
  window.benchMarks = [];
  const frameEnd = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(0);
      }),
    );
  for (const type of ['mousedown', 'mousemove', 'keydown', 'resize']) {
    window.addEventListener(
      type,
      (e) => {
        const mark = { type, start: type === 'resize' ? performance.now() : e.timeStamp, end: null };
        window.benchMarks.push(mark);
        frameEnd().then((end) => (mark.end = end));
      },
      true,
    );
  }
  window.frameTimes = [];
  const tick = (t) => {
    window.frameTimes.push(t);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  // With benchWatchEnds set, the longest stretch in which the page's thread
  // ran no task during the second after each release, in benchEndBlocks.
  window.benchEndBlocks = [];
  window.addEventListener(
    'mouseup',
    () => {
      if (!window.benchWatchEnds) return;
      const until = performance.now() + 1000;
      let last = performance.now();
      let longest = 0;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (now < until) channel.port2.postMessage(0);
        else window.benchEndBlocks.push(longest);
      };
      channel.port2.postMessage(0);
    },
    true,
  );
};

export const exportFloorPage = async () =>
  withBodies(await readFile(join(pageFolder, 'index.html'), 'utf8'), exportFloorBodies);

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  await mkdir(out, { recursive: true });
  await writeFile(join(out, 'floor.html'), floorPage);
  await writeFile(join(out, 'export-floor.html'), await exportFloorPage());
  await writeFile(join(out, 'probe.js'), `(${probe})();\n`);
}
