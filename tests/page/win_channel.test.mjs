// The Windows web view's message channel as the shell's script interface uses it, in Chromium
// (the engine of that web view). The web view's own side is a double: postMessage records what
// the page posts, and the host's posts arrive as "message" events on the same object.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { launchChromium } from './helpers.mjs';

const source = (path) => readFile(new URL(`../../host/src/${path}`, import.meta.url), 'utf8');
const shellApi = await source('scripts/shell_api.js');
const channel = await source('scripts/win_channel.js');
const key = '0123456789abcdefghij';

const webviewDouble = `
  window.posted = [];
  const events = new EventTarget();
  window.chrome = { webview: {
    postMessage: (message) => window.posted.push(message),
    addEventListener: events.addEventListener.bind(events),
  } };
  window.hostPosts = (data) => events.dispatchEvent(new MessageEvent('message', { data }));
`;

let browser;
let page;
before(async () => {
  browser = await launchChromium();
  page = await browser.newPage();
  await page.setContent('<!doctype html><title>channel</title>');
  // As the shell adds it: the script interface called with the key and the channel.
  await page.evaluate(`${webviewDouble}\n(${shellApi})(${JSON.stringify(key)}, (${channel})());`);
});
after(() => browser?.close());

// Starts the calls, then answers their posts as `answers` says, in its order: the post's index
// and the reply's envelope, or null for the number alone. Reports how each call settled, or
// "pending" for one that has not settled soon after.
function exchange(calls, answers) {
  return page.evaluate(
    async ({ calls, answers }) => {
      const start = window.posted.length;
      const outcomes = calls.map(([cmd, args]) =>
        window.__KORVENA_INTERNALS__.invoke(cmd, args).then(
          (value) => ['resolved', value],
          (error) => ['rejected', error],
        ),
      );
      const posts = window.posted.slice(start);
      for (const [index, reply] of answers) {
        const id = posts[index].slice(0, posts[index].indexOf(' '));
        window.hostPosts(reply === null ? id : `${id} ${reply}`);
      }
      const pending = new Promise((resolve) => setTimeout(() => resolve(['pending']), 200));
      return { posts, outcomes: await Promise.all(outcomes.map((o) => Promise.race([o, pending]))) };
    },
    { calls, answers },
  );
}

test('a call is posted as a number and the envelope, and settles with its own reply', async () => {
  const { posts, outcomes } = await exchange(
    [
      ['greet', { name: 'World' }],
      ['greet', {}],
    ],
    [
      [1, '{"error":"invalid args"}'],
      [0, '{"ok":"Hello, World!"}'],
    ],
  );
  for (const [index, args] of ['{"name":"World"}', '{}'].entries())
    assert.match(posts[index], new RegExp(`^[0-9a-f]+ \\{"key":"${key}","cmd":"greet","args":${args}\\}$`));
  assert.notEqual(posts[0].split(' ')[0], posts[1].split(' ')[0]);
  assert.deepEqual(outcomes, [
    ['resolved', 'Hello, World!'],
    ['rejected', 'invalid args'],
  ]);
});

test('a dropped call never settles, not even by a later reply with its number', async () => {
  const { outcomes } = await exchange(
    [['greet', { name: 'x' }]],
    [
      [0, null],
      [0, '{"ok":"late"}'],
    ],
  );
  assert.deepEqual(outcomes, [['pending']]);
});

test('posts of the host that answer no call are ignored without error', async () => {
  const errors = await page.evaluate(() => {
    const errors = [];
    window.addEventListener('error', (event) => errors.push(event.message));
    window.hostPosts('ffffffff {"ok":"stray"}');
    window.hostPosts('event stray [[4294967296,1]] null');
    window.hostPosts('event stray');
    window.hostPosts({ not: 'text' });
    window.hostPosts('');
    return errors;
  });
  assert.deepEqual(errors, []);
});

test("the host's events reach the page's listeners, each with a copy of its own", async () => {
  const heard = await page.evaluate(() => {
    const heard = [];
    const { transformCallback } = window.__KORVENA_INTERNALS__;
    const first = transformCallback((event) => {
      heard.push(['first', structuredClone(event)]);
      event.payload.n = 'changed by the first';
      throw new Error('a listener that fails');
    });
    const second = transformCallback((event) => heard.push(['second', event]));
    window.hostPosts(`event ping [[${first},1],[${second},2]] {"n":1}`);
    window.hostPosts(`event pong [[${second},2]] "\u00e9 ok"`);
    return heard;
  });
  // The first listener's change and its error reach neither the second nor the next event.
  assert.deepEqual(heard, [
    ['first', { event: 'ping', id: 1, payload: { n: 1 } }],
    ['second', { event: 'ping', id: 2, payload: { n: 1 } }],
    ['second', { event: 'pong', id: 2, payload: 'é ok' }],
  ]);
});
