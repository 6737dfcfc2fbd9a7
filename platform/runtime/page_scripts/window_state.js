// Window state: kept by the platform itself; this script only checks that the page interface is
// present.
(function () {
  'use strict';
  if (!window.__host || !window.__host.core) return;
})();
