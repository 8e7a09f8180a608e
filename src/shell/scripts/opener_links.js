// Opens a clicked link to another origin in the user's default program through the link
// opener's `open_url`: a link with target "_blank", or any link clicked with Ctrl or Shift.
(function () {
  "use strict";
  var schemes = ["http:", "https:", "mailto:", "tel:"];

  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = event.composedPath().find(function (node) {
      return node instanceof Node && node.nodeName.toUpperCase() === "A";
    });
    if (!link || typeof link.href !== "string" || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    var url;
    try {
      url = new URL(link.href);
    } catch (error) {
      return;
    }
    if (url.origin === window.location.origin || schemes.indexOf(url.protocol) === -1) return;
    event.preventDefault();
    window.__AMBRIN_IPC__.invoke("plugin:opener|open_url", { url: url.toString() });
  });
})();
