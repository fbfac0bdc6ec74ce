(() => {
  const key = __HALOVARDE_BRIDGE_KEY__;
  const serviceOrigin = __HALOVARDE_SERVICE_ORIGIN__;
  if (window.__HALOVARDE__ || window !== window.top || location.origin !== "halovarde://app") return;
  // Transport: WebKit's message handler answers each message itself; WebView2 carries replies
  // back as messages matched by id.
  const webkit = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.halovarde;
  const webview = window.chrome && window.chrome.webview;
  if (!webkit && !webview) return;
  const pending = new Map();
  let next = 0;
  if (!webkit) {
    webview.addEventListener("message", (event) => {
      const { id, reply } = JSON.parse(event.data);
      const settle = pending.get(id);
      pending.delete(id);
      if (settle) settle(reply);
    });
  }
  const channel = webkit || {
    postMessage: (text) => new Promise((resolve) => {
      const id = ++next;
      pending.set(id, resolve);
      webview.postMessage(JSON.stringify({ id, text }));
    }),
  };
  const invoke = (cmd, args) =>
    channel.postMessage(JSON.stringify({ key, cmd, args: args === undefined ? {} : args })).then(
      (text) => {
        const reply = JSON.parse(text);
        if (reply.ok) return reply.value;
        throw reply.error;
      },
      (e) => { throw typeof e === "string" ? e : (e && e.message) || String(e); });
  Object.defineProperty(window, "__HALOVARDE__", {
    value: Object.freeze({ invoke, serviceOrigin }),
    enumerable: false, configurable: false, writable: false,
  });
})();
