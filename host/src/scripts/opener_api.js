// The opener's page-side part: the `opener` member of the global API object, and the
// listener that sends a click on an outside link asking for a new window to the system's
// handler for it (the default browser, the mail program) instead of the web view.
(function () {
  "use strict";

  const internals = window.__KORVENA_INTERNALS__;
  if (!internals) return;
  const invoke = internals.invoke;

  if (window.__KORVENA__) {
    Object.defineProperty(window.__KORVENA__, "opener", {
      enumerable: true,
      value: Object.freeze({
        openUrl: (url, openWith) => invoke("plugin:opener|open_url", { url, with: openWith }),
        openPath: (path, openWith) => invoke("plugin:opener|open_path", { path, with: openWith }),
        revealItemInDir: (paths) =>
          invoke("plugin:opener|reveal_item_in_dir", { paths: typeof paths === "string" ? [paths] : paths }),
      }),
    });
  }

  const OUTSIDE_PROTOCOLS = ["http:", "https:", "mailto:", "tel:"];

  window.addEventListener("click", (event) => {
    // Other buttons and Meta or Alt clicks keep their own meaning in the web view.
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event
      .composedPath()
      .find((node) => node instanceof Node && node.nodeName.toUpperCase() === "A");
    if (!anchor || !anchor.href) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (url.origin === window.location.origin || !OUTSIDE_PROTOCOLS.includes(url.protocol)) return;
    // The link stays closed in the web view even when the system refuses it.
    event.preventDefault();
    invoke("plugin:opener|open_url", { url }).catch(() => {});
  });
})();
