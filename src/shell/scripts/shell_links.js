// Opens links with target "_blank" to web, mail and telephone addresses in the user's
// default programs through the shell's `open`, and keeps the page where it is.
(function () {
  "use strict";
  var schemes = ["http://", "https://", "mailto:", "tel:"];

  function onClick(event) {
    var element = event.target;
    while (element != null) {
      if (element.matches && element.matches("a")) {
        var address = element.href;
        if (
          typeof address === "string" &&
          schemes.some(function (scheme) {
            return address.startsWith(scheme);
          }) &&
          element.target === "_blank"
        ) {
          window.__AMBRIN_IPC__.invoke("plugin:shell|open", { path: address });
          event.preventDefault();
        }
        return;
      }
      element = element.parentElement;
    }
  }

  function install() {
    document.body.addEventListener("click", onClick);
  }

  if (document.body) {
    install();
  } else {
    document.addEventListener("DOMContentLoaded", install);
  }
})();
