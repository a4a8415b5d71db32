// A random user at the drawing page. Each seed drives a few hundred actions
// (strokes by mouse and touch with every setting, presses without movement,
// undo and redo by button, by shortcut and held down, clear, sizings down to
// no width or height and back, settings changes, exports) and after every
// settled step compares what the page shows with a small model of its
// history: a list of pictures behind a cursor, at most 30 snapshots in all.
//
// The page runs in a frame that fills the window, so that a sizing can also
// take the frame down to nothing, which a browser window cannot do.
//
// Replay a seed, or run longer:
//   KORVENA_SEED=1234 node --test tests/page/random_user.test.mjs
//   KORVENA_SEEDS=10 KORVENA_ACTIONS=300 node --test tests/page/random_user.test.mjs
// KORVENA_VERBOSE=1 prints every action with the model's stacks; with
// KORVENA_DUMP=<folder> a failing picture comparison leaves found.png,
// expected.png and diff.png there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { newContext, useBrowser } from './helpers.mjs';

const env = useBrowser();

const UNDO_LIMIT = 30;
const actionsPerSeed = Number(process.env.KORVENA_ACTIONS ?? 120);
const seeds = process.env.KORVENA_SEED
  ? process.env.KORVENA_SEED.split(',').map(Number)
  : Array.from({ length: Number(process.env.KORVENA_SEEDS ?? 2) }, (_, k) => 7001 + 7919 * k);
// How long one step may take to settle; a loaded machine needs the margin.
const SETTLE_TIMEOUT = 15_000;

// mulberry32: small, fast and the same on every machine.
function random(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (lo, hi) => lo + Math.floor(next() * (hi - lo + 1));
  const pick = (list) => list[Math.floor(next() * list.length)];
  const chance = (p) => next() < p;
  const weighted = (table) => {
    let r = next() * table.reduce((sum, [w]) => sum + w, 0);
    for (const [w, value] of table) if ((r -= w) < 0) return value;
    return table.at(-1)[1];
  };
  return { next, int, pick, chance, weighted };
}

// Installed in the document that holds the frame, never in the page: reads
// the page's canvases and buttons, keeps the pixels of every picture the
// model still refers to, and compares.
function installInspector() {
  const frameWindow = () => document.querySelector('iframe').contentWindow;
  const $ = (id) => frameWindow().document.getElementById(id);
  const references = new Map();
  const stretched = new Map();
  // A sizing stretches a picture with the canvas's own smoothing; the same
  // stretch done here can differ by rounding, nothing more.
  const STRETCH_TOLERANCE = 4;

  function drawingPixels() {
    const canvas = $('drawingCanvas');
    if (canvas.width === 0 || canvas.height === 0) return null;
    return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  }

  // The picture `id` as it should look on a canvas of width by height: its
  // own pixels when the size is the one it was captured at, else stretched
  // the way the page stretches a picture, from a PNG image. Decoding takes a
  // while, so the first call starts it and answers null.
  function expected(id, width, height) {
    const ref = references.get(id);
    if (!ref) throw new Error(`no pixels kept for picture ${id}`);
    if (ref.width === width && ref.height === height) return { data: ref.data, exact: true };
    const key = `${id}:${width}x${height}`;
    if (!stretched.has(key)) {
      stretched.set(key, null);
      const source = document.createElement('canvas');
      source.width = ref.width;
      source.height = ref.height;
      source.getContext('2d').putImageData(ref, 0, 0);
      const image = new Image();
      image.src = source.toDataURL();
      image.decode().then(() => {
        const target = document.createElement('canvas');
        target.width = width;
        target.height = height;
        const ctx = target.getContext('2d');
        ctx.drawImage(image, 0, 0, width, height);
        stretched.set(key, ctx.getImageData(0, 0, width, height).data);
      });
    }
    const data = stretched.get(key);
    return data && { data, exact: false };
  }

  // Pixels that differ, exactly or beyond the stretch tolerance (compared
  // premultiplied, since the colour of a nearly transparent pixel is noise).
  function differences(actual, want, exact, skip) {
    const { width, data } = actual;
    let count = 0;
    let first = null;
    let worst = 0;
    for (let i = 0; i < data.length; i += 4) {
      const p = i / 4;
      if (skip && skip(p % width, Math.floor(p / width))) continue;
      let differs;
      if (exact) {
        differs =
          data[i] !== want.data[i] ||
          data[i + 1] !== want.data[i + 1] ||
          data[i + 2] !== want.data[i + 2] ||
          data[i + 3] !== want.data[i + 3];
      } else {
        const a = data[i + 3];
        const b = want.data[i + 3];
        let d = Math.abs(a - b);
        for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(data[i + c] * a - want.data[i + c] * b) / 255);
        worst = Math.max(worst, d);
        differs = d > STRETCH_TOLERANCE;
      }
      if (differs) {
        count++;
        first ??= [
          p % width,
          Math.floor(p / width),
          [...data.slice(i, i + 4)],
          [...want.data.slice(i, i + 4)],
        ];
      }
    }
    if (!exact && count === 0)
      window.worstStretchDifference = Math.max(window.worstStretchDifference ?? 0, worst);
    return { count, first };
  }

  // One settled step: every part of `want` holds. Returns what does not.
  function check(want) {
    const win = frameWindow();
    const canvas = $('drawingCanvas');
    const problems = [];
    const disabled = [$('undoButton').disabled, $('redoButton').disabled];
    if (want.buttons && (disabled[0] !== want.buttons[0] || disabled[1] !== want.buttons[1])) {
      problems.push(`Undo/Redo disabled ${disabled}, expected ${want.buttons}`);
    }
    const shown = $('settingsModal').classList.contains('modal-visible');
    if (want.panel !== undefined && shown !== want.panel)
      problems.push(`panel shown ${shown}, expected ${want.panel}`);
    const ratio = win.devicePixelRatio || 1;
    const size = [Math.floor(win.innerWidth * ratio), Math.floor(win.innerHeight * ratio)];
    if (canvas.width !== size[0] || canvas.height !== size[1])
      problems.push(`canvas ${canvas.width}x${canvas.height}, window wants ${size}`);
    if (want.picture === undefined || problems.length > 0) return problems;
    const actual = drawingPixels();
    if (!actual) return [...problems, 'the canvas has no pixels'];
    const scale = canvas.width / win.innerWidth;
    if (want.picture === 'blank') {
      const painted = actual.data.findIndex((v, i) => i % 4 === 3 && v !== 0);
      if (painted >= 0) problems.push(`canvas not blank at pixel ${(painted - 3) / 4}`);
      return problems;
    }
    let skip = null;
    if (want.stroke) {
      // Every copy of a stroke lies as far from the centre as the stroke
      // itself, so outside that ring the picture must be the one it was drawn on.
      const { inner, outer } = want.stroke;
      const [cx, cy] = [win.innerWidth / 2, win.innerHeight / 2];
      skip = (x, y) => {
        const r = Math.hypot((x + 0.5) / scale - cx, (y + 0.5) / scale - cy);
        return r >= inner && r <= outer;
      };
      const alphaAt = ([x, y]) =>
        actual.data[(Math.floor(y * scale) * actual.width + Math.floor(x * scale)) * 4 + 3];
      for (const point of want.stroke.painted)
        if (alphaAt(point) === 0) problems.push(`stroke not painted at ${point}`);
      for (const point of want.stroke.erased)
        if (alphaAt(point) !== 0) problems.push(`stroke not erased at ${point} (alpha ${alphaAt(point)})`);
    }
    // A picture stretched by sizings may be drawn from any earlier state of
    // it: from the pixels on the canvas before the last sizing, or from those
    // before the first one, which softens it less. Either is right.
    let best = null;
    let preparing = null;
    for (const id of [...want.picture].reverse()) {
      const reference = expected(id, actual.width, actual.height);
      if (!reference) {
        preparing = id;
        continue;
      }
      const found = { id, exact: reference.exact, ...differences(actual, reference, reference.exact, skip) };
      if (found.count === 0) return problems;
      if (!best || found.count < best.count) best = found;
    }
    if (preparing !== null)
      return [...problems, `picture ${preparing} is still being stretched for comparison`];
    problems.push(
      `${best.count} pixels differ from picture ${best.id}${best.exact ? '' : ' (stretched)'}${want.stroke ? ' outside the stroke' : ''}, first at ${JSON.stringify(best.first)} (found, expected)`,
    );
    return problems;
  }

  window.inspector = {
    check,
    // Keeps the pixels on the canvas as picture `id`.
    capture(id) {
      const pixels = drawingPixels();
      references.set(id, pixels);
      return [pixels.width, pixels.height];
    },
    // For a look at a failure: the canvas and the expected picture as PNG.
    dump(id) {
      const canvas = $('drawingCanvas');
      const want = expected(id, canvas.width, canvas.height);
      const out = document.createElement('canvas');
      out.width = canvas.width;
      out.height = canvas.height;
      out
        .getContext('2d')
        .putImageData(new ImageData(new Uint8ClampedArray(want.data), canvas.width, canvas.height), 0, 0);
      const actual = drawingPixels();
      const diff = document.createElement('canvas');
      diff.width = canvas.width;
      diff.height = canvas.height;
      const d = new ImageData(canvas.width, canvas.height);
      for (let i = 0; i < d.data.length; i += 4) {
        let m = 0;
        for (let c = 0; c < 4; c++) m = Math.max(m, Math.abs(actual.data[i + c] - want.data[i + c]));
        d.data[i] = d.data[i + 1] = d.data[i + 2] = Math.min(255, m * 20);
        d.data[i + 3] = 255;
      }
      diff.getContext('2d').putImageData(d, 0, 0);
      return [canvas.toDataURL(), out.toDataURL(), diff.toDataURL()];
    },
    sizeOf: (id) => [references.get(id).width, references.get(id).height],
    canvasSize: () => [$('drawingCanvas').width, $('drawingCanvas').height],
    forgetAllBut(ids) {
      for (const id of references.keys()) if (!ids.includes(id)) references.delete(id);
      stretched.clear();
    },
    // The export as the page should make it: background, guides if shown,
    // drawing; compared with the decoded file.
    async compareExport(url) {
      const image = new Image();
      image.src = url;
      await image.decode();
      const guides = $('guideCanvas');
      const drawing = $('drawingCanvas');
      const make = (w, h) => {
        const c = document.createElement('canvas');
        c.width = w;
        c.height = h;
        return c.getContext('2d');
      };
      const file = make(image.naturalWidth, image.naturalHeight);
      file.drawImage(image, 0, 0);
      const want = make(drawing.width, drawing.height);
      want.fillStyle = $('backgroundColorPicker').value;
      want.fillRect(0, 0, drawing.width, drawing.height);
      if ($('guidesToggle').checked) want.drawImage(guides, 0, 0);
      want.drawImage(drawing, 0, 0);
      if (image.naturalWidth !== drawing.width || image.naturalHeight !== drawing.height) {
        return [
          `file is ${image.naturalWidth}x${image.naturalHeight}, canvas ${drawing.width}x${drawing.height}`,
        ];
      }
      const a = file.getImageData(0, 0, drawing.width, drawing.height);
      const b = want.getImageData(0, 0, drawing.width, drawing.height);
      const { count, first } = differences(a, b, true, null);
      return count === 0
        ? []
        : [`${count} pixels of the file differ from the picture, first at ${JSON.stringify(first)}`];
    },
  };
}

// Everything one random session needs: the browser page, the frame with the
// drawing page, the model and the log of actions.
class Session {
  constructor(seed, page, frame, cdp) {
    this.seed = seed;
    this.rng = random(seed);
    this.page = page;
    this.frame = frame;
    this.cdp = cdp;
    this.log = [];
    this.nextId = 1;
    // The model: snapshots behind and ahead of the current picture.
    this.undoStack = [];
    this.redoStack = [];
    this.current = 0;
    // Each picture's earlier states, first and latest, up to itself.
    this.lineage = new Map([[0, [0]]]);
    this.panel = false;
    this.size = null;
  }

  say(text) {
    this.log.push(text);
    if (process.env.KORVENA_VERBOSE)
      console.log(
        `${this.seed} ${this.log.length}. ${text} [${this.undoStack} | ${this.current} | ${this.redoStack}]`,
      );
  }

  failure(problems) {
    const first = Math.max(0, this.log.length - 12);
    const last = this.log.slice(first).map((line, k) => `  ${first + k + 1}. ${line}`);
    return new Error(
      `seed ${this.seed}, after action ${this.log.length}: ${problems.join('; ')}\n` +
        `last actions:\n${last.join('\n')}\n` +
        `replay: KORVENA_SEED=${this.seed} KORVENA_ACTIONS=${this.log.length} node --test tests/page/random_user.test.mjs`,
    );
  }

  // Model operations, the same rules the page follows.
  saveState() {
    if (this.undoStack.length >= UNDO_LIMIT) this.undoStack.shift();
    this.undoStack.push(this.current);
    this.redoStack = [];
  }

  step(from, to) {
    if (from.length === 0) return false;
    to.push(this.current);
    this.current = from.pop();
    this.panel = false;
    return true;
  }

  undo() {
    return this.step(this.undoStack, this.redoStack);
  }

  redo() {
    return this.step(this.redoStack, this.undoStack);
  }

  buttons() {
    return [this.undoStack.length === 0, this.redoStack.length === 0];
  }

  // Waits until the page shows what the model expects; then, if the picture
  // on the canvas is a stretched copy or a new drawing, keeps its pixels as a
  // picture of its own.
  async settle(extra = {}) {
    const want = {
      buttons: this.buttons(),
      panel: this.panel,
      picture: this.lineage.get(this.current),
      ...extra,
    };
    assert.ok(this.undoStack.length + this.redoStack.length <= UNDO_LIMIT);
    try {
      await this.page.waitForFunction((w) => window.inspector.check(w).length === 0, want, {
        polling: 'raf',
        timeout: SETTLE_TIMEOUT,
      });
    } catch (error) {
      if (!/Timeout/.test(error.message)) throw error;
      const problems = await this.page.evaluate((w) => window.inspector.check(w), want);
      problems.push(`model: undo [${this.undoStack}], redo [${this.redoStack}], current ${this.current}`);
      if (process.env.KORVENA_DUMP && want.picture !== 'blank') {
        const { writeFile } = await import('node:fs/promises');
        const urls = await this.page.evaluate((id) => window.inspector.dump(id), want.picture.at(-1));
        for (const [k, url] of urls.entries())
          await writeFile(
            `${process.env.KORVENA_DUMP}/${['found', 'expected', 'diff'][k]}.png`,
            Buffer.from(url.split(',')[1], 'base64'),
          );
      }
      throw this.failure(problems);
    }
    if (want.picture === 'blank' || want.stroke) {
      this.current = this.nextId++;
      this.lineage.set(this.current, [this.current]);
      await this.page.evaluate((id) => window.inspector.capture(id), this.current);
    } else {
      const [picture, canvas] = await this.page.evaluate(
        (id) => [window.inspector.sizeOf(id), window.inspector.canvasSize()],
        this.current,
      );
      if (picture[0] !== canvas[0] || picture[1] !== canvas[1]) {
        const earlier = this.lineage.get(this.current);
        this.current = this.nextId++;
        this.lineage.set(this.current, [...new Set([earlier[0], ...earlier.slice(-2), this.current])]);
        await this.page.evaluate((id) => window.inspector.capture(id), this.current);
      }
    }
    const alive = [...this.undoStack, ...this.redoStack, this.current];
    for (const id of this.lineage.keys()) if (!alive.includes(id)) this.lineage.delete(id);
    await this.page.evaluate(
      (ids) => window.inspector.forgetAllBut(ids),
      [...new Set(alive.flatMap((id) => this.lineage.get(id)))],
    );
  }

  // Nothing changes the page between two actions of the user: a picture
  // that still arrives after the step looked settled would show here.
  async stillSettled() {
    await this.frame.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
    );
    const want = { buttons: this.buttons(), panel: this.panel, picture: this.lineage.get(this.current) };
    const problems = await this.page.evaluate((w) => window.inspector.check(w), want);
    if (problems.length > 0) throw this.failure(['the page changed with no action:', ...problems]);
  }

  // Input ---------------------------------------------------------------

  windowSize() {
    return this.page.viewportSize();
  }

  randomPoint() {
    // The settings button sits in the top right corner; a pointer over it
    // leaves the canvas and ends the stroke, so strokes keep left of it.
    const { width, height } = this.windowSize();
    return [this.rng.int(4, width - 80), this.rng.int(4, height - 4)];
  }

  async readSettings() {
    return this.frame.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      return {
        lineWidth: Number($('lineWidth').value),
        eraser: $('eraserToggle').checked,
        glow: $('glowToggle').checked,
        glowStrength: Number($('glowStrength').value),
      };
    });
  }

  // The ring around the centre that a stroke through these points can touch.
  async strokeRing(points) {
    const { lineWidth, glow, glowStrength, eraser } = await this.readSettings();
    const { width, height } = this.windowSize();
    const [cx, cy] = [width / 2, height / 2];
    const pad = lineWidth / 2 + 3 + (glow && !eraser ? 2 * glowStrength + 4 : 0);
    let inner = Infinity;
    let outer = 0;
    for (let k = 1; k < points.length; k++) {
      const [[x0, y0], [x1, y1]] = [points[k - 1], points[k]];
      const [dx, dy] = [x1 - x0, y1 - y0];
      const t =
        dx || dy ? Math.max(0, Math.min(1, ((cx - x0) * dx + (cy - y0) * dy) / (dx * dx + dy * dy))) : 0;
      inner = Math.min(inner, Math.hypot(x0 + t * dx - cx, y0 + t * dy - cy));
      outer = Math.max(outer, Math.hypot(x0 - cx, y0 - cy), Math.hypot(x1 - cx, y1 - cy));
    }
    // The first segment's middle: painted, or cleared by a wide eraser.
    const [[x0, y0], [x1, y1]] = points;
    const middle = [(x0 + x1) / 2, (y0 + y1) / 2];
    const long = Math.hypot(x1 - x0, y1 - y0) >= 2;
    return {
      inner: inner - pad,
      outer: outer + pad,
      painted: !eraser && long ? [middle] : [],
      erased: eraser && long && lineWidth >= 4 ? [middle] : [],
    };
  }

  strokePoints() {
    const points = [this.randomPoint()];
    const moves = this.rng.int(1, 7);
    const { width, height } = this.windowSize();
    for (let k = 0; k < moves; k++) {
      const [x, y] = points.at(-1);
      const far = this.rng.chance(0.5) ? 120 : 30;
      points.push([
        Math.max(4, Math.min(width - 80, x + this.rng.int(-far, far))),
        Math.max(4, Math.min(height - 4, y + this.rng.int(-far, far))),
      ]);
    }
    return points;
  }

  async mouseStroke(points, button) {
    const { mouse } = this.page;
    await mouse.move(...points[0]);
    await mouse.down({ button });
    for (const point of points.slice(1)) await mouse.move(...point);
    await mouse.up({ button });
  }

  async touchStroke(points) {
    const touch = (type, [x, y]) =>
      this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
    await touch('touchStart', points[0]);
    for (const point of points.slice(1)) await touch('touchMove', point);
    await touch('touchEnd', points.at(-1));
  }

  // Clicks where the element is, as a user would, whether it is enabled or
  // not (a disabled button must simply not react).
  async clickElement(selector) {
    const target = this.frame.locator(selector);
    await target.scrollIntoViewIfNeeded();
    const box = await target.boundingBox();
    await this.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  }

  // The panel grows in, and the glow row folds in and out, moving what lies
  // below it: clicks wait until the panel has come to rest.
  async panelAtRest() {
    await this.waitInFrame(() => {
      const panel = document.getElementById('settingsModal');
      const moving = new Set([
        panel,
        panel.firstElementChild,
        document.getElementById('glowStrengthControl'),
      ]);
      return (
        getComputedStyle(panel).visibility === 'visible' &&
        panel.getAnimations({ subtree: true }).every((a) => !moving.has(a.effect?.target))
      );
    });
  }

  // Waits for a condition in the page; when it does not come, fails with
  // the seed, the actions and what the page shows.
  async waitInFrame(condition) {
    try {
      await this.frame.waitForFunction(condition, null, { timeout: SETTLE_TIMEOUT });
    } catch (error) {
      if (!/Timeout/.test(error.message)) throw error;
      const problems = await this.page.evaluate((w) => window.inspector.check(w), {
        buttons: this.buttons(),
        panel: this.panel,
      });
      throw this.failure([`waiting for ${condition}`, ...problems]);
    }
  }

  async openPanel() {
    if (this.panel) return;
    if (this.rng.chance(0.5)) {
      this.say('open the panel with its button');
      await this.clickElement('#openSettingsButton');
    } else {
      this.say('open the panel with Escape');
      await this.page.keyboard.press('Escape');
    }
    this.panel = true;
    await this.panelAtRest();
  }

  async closePanel() {
    if (!this.panel) return;
    const how = this.rng.pick(['Escape', 'close button', 'backdrop']);
    this.say(`close the panel (${how})`);
    if (how === 'Escape')
      await this.page.keyboard.press(this.rng.pick(['Escape', 'Shift+Escape', 'Control+Escape']));
    else if (how === 'close button') await this.clickElement('#closeModalButton');
    else await this.page.mouse.click(2, this.windowSize().height - 2);
    this.panel = false;
    await this.settle();
  }

  // Actions ----------------------------------------------------------------

  async stroke() {
    await this.closePanel();
    const points = this.strokePoints();
    const how = this.rng.weighted([
      [6, 'left'],
      [1, 'right'],
      [2, 'touch'],
    ]);
    this.say(`stroke (${how}) through ${JSON.stringify(points)}`);
    const ring = await this.strokeRing(points);
    const base = this.current;
    if (how === 'touch') await this.touchStroke(points);
    else await this.mouseStroke(points, how);
    this.saveState();
    this.current = base;
    await this.settle({ stroke: ring });
  }

  // Many strokes in a row fill the history up to its limit.
  async scribble() {
    for (let k = this.rng.int(5, 32); k > 0; k--) await this.stroke();
  }

  async pressWithoutMoving() {
    await this.closePanel();
    const point = this.randomPoint();
    const button = this.rng.pick(['left', 'right', 'middle']);
    this.say(`${button} press without movement at ${point}`);
    await this.page.mouse.move(...point);
    await this.page.mouse.down({ button });
    await this.page.mouse.up({ button });
    this.saveState();
    await this.settle();
  }

  shortcut(kind) {
    const modifier = this.rng.pick(['Control', 'Control', 'Meta']);
    if (kind === 'undo') return [[modifier], 'z'];
    return this.rng.chance(0.5) ? [[modifier], 'y'] : [[modifier, 'Shift'], 'Z'];
  }

  async historyByKeys(kind, times) {
    const [modifiers, key] = this.shortcut(kind);
    this.say(
      `${kind} with ${[...modifiers, key].join('+')}${times > 1 ? `, held for ${times} repeats` : ''}`,
    );
    const { keyboard } = this.page;
    for (const modifier of modifiers) await keyboard.down(modifier);
    // A second keydown of a held key is the browser's auto-repeat.
    for (let k = 0; k < times; k++) await keyboard.down(key);
    await keyboard.up(key);
    for (const modifier of modifiers.reverse()) await keyboard.up(modifier);
    for (let k = 0; k < times; k++) this[kind]();
  }

  async undoRedoKeys() {
    const kind = this.rng.pick(['undo', 'redo']);
    const times = this.rng.chance(0.25) ? this.rng.int(2, 12) : 1;
    await this.historyByKeys(kind, times);
    await this.settle();
  }

  async undoRedoButton() {
    await this.openPanel();
    const kind = this.rng.pick(['undo', 'redo']);
    this.say(`click the ${kind} button${this.buttons()[kind === 'undo' ? 0 : 1] ? ' (disabled)' : ''}`);
    await this.clickElement(`#${kind}Button`);
    this[kind]();
    await this.settle();
  }

  async clear() {
    await this.openPanel();
    this.say('clear the canvas');
    await this.clickElement('#clearButton');
    this.saveState();
    this.panel = false;
    await this.settle({ picture: 'blank' });
  }

  async resize() {
    const size = { width: this.rng.int(260, 560), height: this.rng.int(220, 420) };
    this.say(`size the window to ${size.width}x${size.height}`);
    await this.page.setViewportSize(size);
    await this.settle();
  }

  // The frame shrinks to no width or no height, a few shortcuts may be
  // pressed meanwhile, and it grows again. Those shortcuts act on the picture
  // the user sees once the window has a size again, so it comes back at the
  // size it had, where it lands pixel for pixel.
  async collapse() {
    const side = this.rng.pick(['width', 'height']);
    this.say(`take the window's ${side} to 0`);
    await this.page.evaluate((side) => {
      document.querySelector('iframe').style[side] = '0px';
    }, side);
    await this.waitInFrame(() => window.innerWidth === 0 || window.innerHeight === 0);
    await this.page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
    );
    let pressed = false;
    for (let k = this.rng.int(0, 2); k > 0; k--) {
      pressed = true;
      await this.historyByKeys(
        this.rng.pick(['undo', 'redo']),
        this.rng.chance(0.3) ? this.rng.int(2, 5) : 1,
      );
    }
    if (!pressed && this.rng.chance(0.5)) {
      const size = { width: this.rng.int(260, 560), height: this.rng.int(220, 420) };
      this.say(`size the window to ${size.width}x${size.height} while it has no ${side}`);
      await this.page.setViewportSize(size);
    }
    this.say(`give the window its ${side} back`);
    await this.page.evaluate((side) => {
      document.querySelector('iframe').style[side] = '';
    }, side);
    await this.settle();
  }

  // A stroke begun before the picture of an undo, a redo or a sizing has been
  // drawn lands on that picture. The keys and the stroke are sent in one go,
  // without waiting for the page to take each, as a quick hand would.
  async strokeRightAfter() {
    await this.closePanel();
    const what = this.rng.pick(['undo', 'redo', 'sizing']);
    const sends = [];
    if (what === 'sizing') {
      const size = { width: this.rng.int(260, 560), height: this.rng.int(220, 420) };
      this.say(`size the window to ${size.width}x${size.height}`);
      await this.page.setViewportSize(size);
      // Until the page has had the window's resize event its canvas keeps the
      // old size, and a stroke drawn then is stretched along with the old
      // picture: see the test at the end of this file. Here the stroke comes
      // after the sizing, before its picture may be back.
      await this.waitInFrame(() => {
        const canvas = document.getElementById('drawingCanvas');
        return (
          canvas.width === Math.floor(window.innerWidth * (window.devicePixelRatio || 1)) &&
          canvas.height === Math.floor(window.innerHeight * (window.devicePixelRatio || 1))
        );
      });
    } else {
      // Held down, so that the later steps reach snapshots that are not at
      // hand and take a while to come back.
      const times = this.rng.int(1, 6);
      const [letter, code, keyCode] = what === 'undo' ? ['z', 'KeyZ', 90] : ['y', 'KeyY', 89];
      this.say(`${what} with Control+${letter}${times > 1 ? `, held for ${times} repeats` : ''}`);
      const key = (type, k, c, kc, modifiers, autoRepeat = false) =>
        sends.push([
          'Input.dispatchKeyEvent',
          { type, key: k, code: c, windowsVirtualKeyCode: kc, modifiers, autoRepeat },
        ]);
      key('rawKeyDown', 'Control', 'ControlLeft', 17, 2);
      for (let k = 0; k < times; k++) key('rawKeyDown', letter, code, keyCode, 2, k > 0);
      key('keyUp', letter, code, keyCode, 2);
      key('keyUp', 'Control', 'ControlLeft', 17, 0);
      for (let k = 0; k < times; k++) this[what]();
    }
    // One movement: moves sent in a burst are merged by the browser into
    // fewer events, so only the first and the last point are sure to count.
    const points = this.strokePoints().slice(0, 2);
    this.say(`at once, stroke through ${JSON.stringify(points)}`);
    const ring = await this.strokeRing(points);
    const mouse = (type, [x, y], buttons) =>
      sends.push([
        'Input.dispatchMouseEvent',
        { type, x, y, button: type === 'mouseMoved' && !buttons ? 'none' : 'left', buttons, clickCount: 1 },
      ]);
    mouse('mouseMoved', points[0], 0);
    mouse('mousePressed', points[0], 1);
    for (const point of points.slice(1)) mouse('mouseMoved', point, 1);
    mouse('mouseReleased', points.at(-1), 0);
    await Promise.all(sends.map(([method, params]) => this.cdp.send(method, params)));
    this.saveState();
    await this.settle({ stroke: ring });
  }

  async changeSettings() {
    await this.openPanel();
    for (let k = this.rng.int(1, 3); k > 0; k--) {
      const control = this.rng.weighted([
        [2, 'colorPicker'],
        [1, 'backgroundColorPicker'],
        [3, 'lineWidth'],
        [3, 'sectors'],
        [1, 'guidesToggle'],
        [2, 'rainbowToggle'],
        [2, 'eraserToggle'],
        [2, 'glowToggle'],
        [2, 'glowStrength'],
      ]);
      const { disabled, shown } = await this.frame.evaluate((id) => {
        const element = document.getElementById(id);
        return { disabled: element.disabled, shown: getComputedStyle(element).visibility === 'visible' };
      }, control);
      if (!shown) continue;
      if (control.endsWith('Picker')) {
        // A user cannot open the picker of a locked colour input.
        if (disabled) continue;
        const colour = `#${this.rng.int(0, 0xffffff).toString(16).padStart(6, '0')}`;
        this.say(`set ${control} to ${colour}`);
        await this.frame.locator(`#${control}`).fill(colour);
      } else if (control.endsWith('Toggle')) {
        this.say(`flip ${control}${disabled ? ' (locked)' : ''}`);
        await this.clickElement(`.toggle-switch:has(#${control}) .slider`);
        await this.panelAtRest();
      } else {
        // A click on the track jumps there; arrow keys nudge from there.
        const slider = this.frame.locator(`#${control}`);
        await slider.scrollIntoViewIfNeeded();
        const box = await slider.boundingBox();
        const x = box.x + 2 + this.rng.next() * (box.width - 4);
        const nudges = this.rng.int(-3, 3);
        this.say(
          `set ${control} at ${Math.round(((x - box.x) / box.width) * 100)}% of its track, then ${nudges} arrow steps`,
        );
        await this.page.mouse.click(x, box.y + box.height / 2);
        for (let n = Math.abs(nudges); n > 0; n--)
          await this.page.keyboard.press(nudges > 0 ? 'ArrowRight' : 'ArrowLeft');
      }
    }
    await this.settle();
    if (this.rng.chance(0.7)) await this.closePanel();
  }

  async exportPicture() {
    await this.openPanel();
    this.say('download the picture');
    const [download] = await Promise.all([
      this.page.waitForEvent('download'),
      this.clickElement('#downloadButton'),
    ]);
    this.panel = false;
    await this.settle();
    const url = `data:image/png;base64,${(await readFile(await download.path())).toString('base64')}`;
    const problems = await this.page.evaluate((u) => window.inspector.compareExport(u), url);
    if (download.suggestedFilename() !== 'korvena.png')
      problems.push(`download named ${download.suggestedFilename()}`);
    if (problems.length > 0) throw this.failure(problems);
    await download.delete();
  }

  async toggleWithEscape() {
    this.say('press Escape');
    await this.page.keyboard.press('Escape');
    this.panel = !this.panel;
    if (this.panel) await this.panelAtRest();
    await this.settle();
  }

  // Walks the whole history and back: the number of undos until Undo is
  // disabled is the undo stack's size, and of redos after them the total.
  async walkHistory() {
    this.say(
      `walk the history: ${this.undoStack.length} undos, then ${this.undoStack.length + this.redoStack.length} redos, then back`,
    );
    const ahead = this.redoStack.length;
    let undone = 0;
    while (this.undo()) {
      await this.page.keyboard.press('Control+z');
      undone++;
      await this.settle();
    }
    let redone = 0;
    while (this.redo()) {
      await this.page.keyboard.press('Control+y');
      redone++;
      await this.settle();
    }
    assert.ok(redone <= UNDO_LIMIT, `seed ${this.seed}: ${redone} snapshots in all`);
    for (let k = 0; k < ahead; k++) {
      this.undo();
      await this.page.keyboard.press('Control+z');
      await this.settle();
    }
    return [undone, redone];
  }

  async run(count) {
    const actions = [
      [17, () => this.stroke()],
      [2, () => this.scribble()],
      [5, () => this.pressWithoutMoving()],
      [12, () => this.undoRedoKeys()],
      [6, () => this.undoRedoButton()],
      [3, () => this.clear()],
      [5, () => this.resize()],
      [3, () => this.collapse()],
      [6, () => this.strokeRightAfter()],
      [10, () => this.changeSettings()],
      [2, () => this.exportPicture()],
      [2, () => this.toggleWithEscape()],
      [1, () => this.walkHistory()],
    ];
    while (this.log.length < count) {
      await this.rng.weighted(actions)();
      await this.stillSettled();
    }
    await this.closePanel();
    await this.walkHistory();
  }
}

// The drawing page in a frame that fills the window.
async function openInFrame(context) {
  const page = await context.newPage();
  // Any document of the page's origin will do as the holder, so that it can
  // read the frame; its content is replaced at once.
  await page.goto(`${env.origin}/tailwind.css`);
  await page.setContent(
    '<!doctype html><style>html, body { margin: 0; overflow: hidden } iframe { display: block; border: 0; width: 100vw; height: 100vh }</style><iframe src="/index.html"></iframe>',
  );
  const frame = page.frames()[1];
  await frame.waitForFunction(() => document.getElementById('undoButton')?.disabled);
  return { page, frame };
}

for (const seed of seeds) {
  test(`a random user, seed ${seed}: ${actionsPerSeed} actions`, async () => {
    const rng = random(seed ^ 0x5eed);
    const deviceScaleFactor = rng.pick([1, 1, 1.25, 2]);
    const context = await newContext(env, {
      viewport: { width: rng.int(260, 560), height: rng.int(220, 420) },
      deviceScaleFactor,
      hasTouch: true,
      acceptDownloads: true,
    });
    try {
      const { page, frame } = await openInFrame(context);
      await page.evaluate(installInspector);
      await page.evaluate(() => document.querySelector('iframe').contentWindow.focus());
      const session = new Session(seed, page, frame, await context.newCDPSession(page));
      await page.evaluate(() => window.inspector.capture(0));
      await session.settle({ picture: 'blank' });
      await session.run(actionsPerSeed);
      if (process.env.KORVENA_VERBOSE)
        console.log(
          `largest difference in a stretched picture: ${await page.evaluate(() => window.worstStretchDifference)}`,
        );
    } finally {
      await context.close();
    }
  });
}

// Found by seed 404 (action 161) and four more of ten seeds: a stroke that
// arrives after the window has changed size but before the page has had its
// resize event was drawn on the canvas of the old size, around the new centre,
// and the sizing then stretched it with the old picture, away from where the
// pointer went.
test('a stroke right after a change of size lands where the pointer went', async () => {
  const context = await newContext(env, { viewport: { width: 400, height: 300 } });
  try {
    const { page, frame } = await openInFrame(context);
    const cdp = await context.newCDPSession(page);
    const misses = [];
    const sizes = Array.from(
      { length: 16 },
      (_, k) =>
        [
          [560, 300],
          [300, 420],
          [480, 260],
          [260, 380],
        ][k % 4],
    );
    for (const [width, height] of sizes) {
      await page.setViewportSize({ width, height });
      // Press and move in one go, as soon as the window has its new size.
      const mouse = (type, x, y, buttons) =>
        cdp.send('Input.dispatchMouseEvent', {
          type,
          x,
          y,
          button: type === 'mouseMoved' && !buttons ? 'none' : 'left',
          buttons,
          clickCount: 1,
        });
      await Promise.all([
        mouse('mouseMoved', 40, 40, 0),
        mouse('mousePressed', 40, 40, 1),
        mouse('mouseMoved', 40, 100, 1),
        mouse('mouseReleased', 40, 100, 0),
      ]);
      await frame.waitForFunction(
        ([w, h]) =>
          document.getElementById('drawingCanvas').width === w &&
          document.getElementById('drawingCanvas').height === h,
        [width, height],
      );
      await frame.evaluate(
        () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
      );
      const alpha = await frame.evaluate(
        () => document.getElementById('drawingCanvas').getContext('2d').getImageData(40, 70, 1, 1).data[3],
      );
      // A stroke of width 2 down x = 40 covers the pixel fully.
      if (alpha < 255) misses.push(`${width}x${height} (alpha ${alpha})`);
    }
    assert.deepEqual(misses, [], 'sizes after which the stroke is not under the pointer');
  } finally {
    await context.close();
  }
});
