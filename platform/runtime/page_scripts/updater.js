// Updater: pages reach updates only through the application's own commands; this script only
// checks that the page interface is present.
(function () {
  'use strict';
  if (!window.__host || !window.__host.core) return;
})();
