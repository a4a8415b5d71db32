// The shell's script interface. It runs in every document of the application origin before
// the page's own scripts. The shell calls this function with the run's invoke key and its
// channel to the host; the key stays in this closure: page scripts can make calls with it but
// never read it.
(function (invokeKey, post) {
  "use strict";

  // `post` is the channel to the host, which the shell makes from its web view's own
  // (scripts/*_channel.js): it posts one text and settles with the host's reply, or with
  // something else for a call it dropped. Made before any page script runs, so a page cannot
  // put itself between us and the host.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const hasOwn = Object.hasOwn;
  const freeze = Object.freeze;
  const queueMicrotask = window.queueMicrotask.bind(window);

  const callbacks = new Map();
  const randomValues = crypto.getRandomValues.bind(crypto);

  // Random rather than counted: the host calls callbacks in the top document only, and an id
  // made in a frame must not name another callback there.
  function transformCallback(callback, once = false) {
    let id;
    do id = randomValues(new Uint32Array(1))[0];
    while (callbacks.has(id));
    callbacks.set(id, { callback, once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.callback(data);
  }

  // An event for some of this page's listeners, `[[callback, id], ...]`, with its payload as the
  // host wrote it once for all of them. Each listener gets its own copy, and one that throws
  // keeps none of the others from hearing it: its error is reported as an uncaught one.
  function runEvent(event, listeners, payload) {
    for (const [handler, id] of listeners) {
      try {
        runCallback(handler, { event, id, payload: parse(payload) });
      } catch (error) {
        queueMicrotask(() => {
          throw error;
        });
      }
    }
  }

  // One JSON text, which the host parses once: posting an object would have WebKit and the
  // host convert the arguments over and over. The text is put together here because the key
  // must never pass through JSON.stringify beside the arguments, where a toJSON a page defines
  // could see it; the command and the key are strings, which call no toJSON. The key comes
  // first, where the host reads it before anything else of the post. Raw bytes travel
  // as a marker alone: every command of this host refuses a bytes payload by name, so their
  // contents would never be read.
  function envelope(cmd, args) {
    const head = '{"key":' + stringify(invokeKey) + ',"cmd":' + wellFormed(stringify(cmd));
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) return head + ',"bytes":true}';
    return head + ',"args":' + wellFormed(stringify(args) ?? "null") + "}";
  }

  // JSON.stringify writes a lone surrogate as an escape that is no character at all, and the
  // host, which reads text as UTF-8, would have to drop the whole call. It travels as U+FFFD
  // instead, as a browser does when it sends such a string anywhere. Paired surrogates are
  // written as themselves, so every such escape is a lone one; an even run of backslashes
  // before it is escaped backslashes, not the escape's own.
  const loneSurrogate = /(?<!\\)((?:\\\\)*)\\u[dD][89abcdefABCDEF][0-9a-fA-F]{2}/g;
  function wellFormed(json) {
    return json.replace(loneSurrogate, "$1\\ufffd");
  }

  // Settles with the host's value or its error text. Errors are always plain strings.
  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      let message;
      try {
        message = envelope(String(cmd), args);
      } catch (error) {
        reject(String(error && error.message ? error.message : error));
        return;
      }
      post(message).then(
        (reply) => {
          // A call the host dropped is answered with nothing; its promise stays pending.
          if (typeof reply !== "string") return;
          const answer = parse(reply);
          if (hasOwn(answer, "ok")) resolve(answer.ok);
          else reject(String(answer.error));
        },
        (error) => reject(String(error && error.message ? error.message : error)),
      );
    });
  }

  Object.defineProperty(window, "__KORVENA_INTERNALS__", {
    value: freeze({ invoke, transformCallback, unregisterCallback, runEvent }),
  });

  const camelCase = (name) => name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
  // Window and web view commands act on the calling page's window unless a label is given.
  const target = (label) => (label === undefined ? {} : { label });

  // Sizes and positions in logical (CSS) pixels or physical (device) pixels; the window's
  // scale factor turns one into the other.
  function pixelPair(first, second) {
    class Logical {
      constructor(a, b) {
        this[first] = a;
        this[second] = b;
      }
      toPhysical(scaleFactor) {
        return new Physical(Math.round(this[first] * scaleFactor), Math.round(this[second] * scaleFactor));
      }
    }
    class Physical {
      constructor(a, b) {
        this[first] = a;
        this[second] = b;
      }
      toLogical(scaleFactor) {
        return new Logical(this[first] / scaleFactor, this[second] / scaleFactor);
      }
    }
    return [Logical, Physical];
  }
  const [LogicalSize, PhysicalSize] = pixelPair("width", "height");
  const [LogicalPosition, PhysicalPosition] = pixelPair("x", "y");
  const dpi = freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

  const asSize = (size) => new PhysicalSize(size.width, size.height);
  const asPosition = (position) => new PhysicalPosition(position.x, position.y);

  const WINDOW_QUERIES = [
    "title", "scale_factor", "theme", "is_fullscreen", "is_minimized", "is_maximized", "is_focused",
    "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
    "is_enabled", "is_always_on_top", "current_monitor",
  ];
  const WINDOW_SIZES = ["inner_size", "outer_size"];
  const WINDOW_POSITIONS = ["inner_position", "outer_position"];

  function windowHandle(label) {
    const handle = { label };
    const call = (command) => invoke("plugin:window|" + command, target(label));
    for (const command of WINDOW_QUERIES) handle[camelCase(command)] = () => call(command);
    for (const command of WINDOW_SIZES) handle[camelCase(command)] = () => call(command).then(asSize);
    for (const command of WINDOW_POSITIONS) handle[camelCase(command)] = () => call(command).then(asPosition);
    handle.toggleMaximize = () => call("internal_toggle_maximize");
    return freeze(handle);
  }

  const windowApi = freeze({
    getCurrentWindow: () => windowHandle(undefined),
    getAllWindows: () => invoke("plugin:window|get_all_windows").then((labels) => labels.map(windowHandle)),
    primaryMonitor: () => invoke("plugin:window|primary_monitor"),
    availableMonitors: () => invoke("plugin:window|available_monitors"),
    monitorFromPoint: (x, y) => invoke("plugin:window|monitor_from_point", { x, y }),
    cursorPosition: () => invoke("plugin:window|cursor_position").then(asPosition),
  });

  function webviewHandle(label) {
    return freeze({
      label,
      position: () => invoke("plugin:webview|webview_position", target(label)).then(asPosition),
      size: () => invoke("plugin:webview|webview_size", target(label)).then(asSize),
    });
  }

  const webview = freeze({
    getCurrentWebview: () => webviewHandle(undefined),
    getAllWebviews: () =>
      invoke("plugin:webview|get_all_webviews").then((views) => views.map((view) => webviewHandle(view.label))),
  });

  const app = freeze({
    getName: () => invoke("plugin:app|name"),
    getVersion: () => invoke("plugin:app|version"),
    getIdentifier: () => invoke("plugin:app|identifier"),
    getShellVersion: () => invoke("plugin:app|shell_version"),
    getBundleType: () => invoke("plugin:app|bundle_type"),
  });

  async function listen(event, handler) {
    const id = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", { event, handler: id });
    } catch (error) {
      unregisterCallback(id);
      throw error;
    }
    return () => {
      unregisterCallback(id);
      return invoke("plugin:event|unlisten", { event, eventId });
    };
  }

  async function once(event, handler) {
    let heard = false;
    const unlisten = await listen(event, (message) => {
      if (heard) return;
      heard = true;
      unlisten();
      handler(message);
    });
    return unlisten;
  }

  const event = freeze({
    listen,
    once,
    emit: (name, payload) => invoke("plugin:event|emit", { event: name, payload }),
    emitTo: (label, name, payload) => invoke("plugin:event|emit_to", { target: label, event: name, payload }),
  });

  const FOLDERS = [
    "audio", "cache", "config", "data", "local_data", "desktop", "document", "download", "font", "home",
    "picture", "public", "runtime", "temp", "template", "video", "app_cache", "app_config", "app_data",
    "app_local_data", "app_log",
  ];
  const path = {
    sep: "/",
    delimiter: ":",
    basename: (p, ext) => invoke("plugin:path|basename", { path: p, ext }),
    dirname: (p) => invoke("plugin:path|dirname", { path: p }),
    extname: (p) => invoke("plugin:path|extname", { path: p }),
    isAbsolute: (p) => invoke("plugin:path|is_absolute", { path: p }),
    join: (...paths) => invoke("plugin:path|join", { paths }),
    normalize: (p) => invoke("plugin:path|normalize", { path: p }),
    resolve: (...paths) => invoke("plugin:path|resolve", { paths }),
  };
  for (const folder of FOLDERS)
    path[camelCase(folder) + "Dir"] = (below) => invoke("plugin:path|resolve_directory", { directory: folder, path: below });

  // Left extensible: plugins add their own members beside these.
  Object.defineProperty(window, "__KORVENA__", {
    enumerable: true,
    value: {
      core: freeze({ invoke, transformCallback }),
      app,
      dpi,
      event,
      path: freeze(path),
      webview,
      window: windowApi,
    },
  });
})
