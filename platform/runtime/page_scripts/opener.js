// System opener: a click that would open a link in a new window becomes a request to the opener
// module's own command instead.
(function () {
  'use strict';
  if (!window.__host || !window.__host.core) return;
  var invoke = window.__host.core.invoke;
  var SCHEMES = {'http:': true, 'https:': true, 'mailto:': true, 'tel:': true};

  function linkOf(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [event.target];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && node.nodeType === 1 && typeof node.href === 'string' &&
          (node.localName === 'a' || node.localName === 'area')) {
        return node;
      }
    }
    return null;
  }

  // Registered on window in the bubbling phase, so the page's own handlers have run and a click
  // they cancelled is left alone.
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = linkOf(event);
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var scheme;
    try { scheme = new URL(link.href).protocol; } catch (e) { return; }
    if (!SCHEMES[scheme]) return;
    event.preventDefault();
    invoke('opener:open_url', {url: link.href}).catch(function () {});
  });
})();
