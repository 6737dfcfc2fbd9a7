// Page dialogs: alert and confirm become requests to the dialog module's own command.
(function () {
  'use strict';
  if (!window.__host || !window.__host.core) return;
  var invoke = window.__host.core.invoke;

  window.alert = function (message) {
    invoke('dialog:message', {message: String(message === undefined ? '' : message), kind: 'info'})
      .catch(function () {});
  };
  window.confirm = function (message) {
    return invoke('dialog:message', {
      message: String(message === undefined ? '' : message),
      kind: 'info',
      buttons: 'OkCancel'
    });
  };
})();
