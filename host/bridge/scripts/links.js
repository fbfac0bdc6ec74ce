(() => {
  if (!window.__HALOVARDE__) return;  // only where the bridge exists (the application's pages)
  const outside = /^(https?:\/\/|mailto:|tel:)/i;
  document.addEventListener("click", (event) => {
    const start = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
    const anchor = start && start.closest("a");
    if (!anchor) return;
    const href = anchor.href || anchor.getAttribute("href") || "";
    if (!href || !outside.test(href) || anchor.target !== "_blank") return;
    event.preventDefault();
    window.__HALOVARDE__.invoke("opener.open_url", { url: href }).catch(() => {});
  });
})();
