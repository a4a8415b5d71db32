// The Windows web view's message channel as the shell's script interface uses it: a function that
// posts one text and returns a promise of the host's reply. Messages on this channel go one
// way each, so every post carries a number of its own, which the host's reply brings back
// before a space. A reply without text is the host dropping the call: its promise is forgotten
// and never settles. The numbers are random, so that a late reply meant for a page that has
// since been replaced settles nothing in the new one.
// The host also sends the page's listeners their events here: "event", the event's name, its
// listeners as JSON and its payload as JSON, each after a space (neither the name nor the
// listeners hold one). "event" is no call's number, which is hex digits.
(function () {
  "use strict";
  const webview = window.chrome.webview;
  const postMessage = webview.postMessage.bind(webview);
  const randomValues = crypto.getRandomValues.bind(crypto);
  const parse = JSON.parse;
  const pending = new Map();
  const EVENT = "event ";

  // The shell's script interface, which holds the callbacks, is made after this channel.
  function runEvent(text) {
    const internals = window.__KORVENA_INTERNALS__;
    const name = text.indexOf(" ");
    const listeners = text.indexOf(" ", name + 1);
    if (!internals || name < 0 || listeners < 0) return;
    internals.runEvent(text.slice(0, name), parse(text.slice(name + 1, listeners)), text.slice(listeners + 1));
  }

  webview.addEventListener("message", (event) => {
    if (typeof event.data !== "string") return;
    if (event.data.startsWith(EVENT)) return runEvent(event.data.slice(EVENT.length));
    const space = event.data.indexOf(" ");
    const id = space < 0 ? event.data : event.data.slice(0, space);
    const settle = pending.get(id);
    if (!settle) return;
    pending.delete(id);
    if (space >= 0) settle(event.data.slice(space + 1));
  });

  return (text) =>
    new Promise((resolve) => {
      let id;
      do id = Array.from(randomValues(new Uint32Array(2)), (n) => n.toString(16)).join("");
      while (pending.has(id));
      pending.set(id, resolve);
      postMessage(id + " " + text);
    });
})
