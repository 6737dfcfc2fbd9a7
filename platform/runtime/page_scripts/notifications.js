// Desktop notifications: the page's Notification interface becomes requests to the notification
// module's own commands.
(function () {
  'use strict';
  if (!window.__host || !window.__host.core) return;
  var invoke = window.__host.core.invoke;
  var permission = 'default';

  function HostNotification(title, options) {
    if (!(this instanceof HostNotification)) {
      throw new TypeError("Failed to construct 'Notification': use the 'new' operator.");
    }
    options = options || {};
    this.title = String(title);
    this.body = options.body === undefined ? '' : String(options.body);
    this.tag = options.tag === undefined ? '' : String(options.tag);
    this.icon = options.icon === undefined ? '' : String(options.icon);
    this.data = options.data === undefined ? null : options.data;
    this.onclick = null;
    this.onshow = null;
    this.onerror = null;
    this.onclose = null;
    invoke('notification:notify', {
      options: {title: this.title, body: this.body, icon: this.icon, tag: this.tag}
    }).catch(function () {});
  }
  HostNotification.prototype.close = function () {};
  HostNotification.prototype.addEventListener = function () {};
  HostNotification.prototype.removeEventListener = function () {};
  Object.defineProperty(HostNotification, 'permission', {
    get: function () { return permission; },
    enumerable: true
  });
  HostNotification.requestPermission = function (callback) {
    return invoke('notification:request_permission', {}).then(function (state) {
      permission = state === 'granted' ? 'granted' : 'denied';
      if (typeof callback === 'function') callback(permission);
      return permission;
    });
  };

  Object.defineProperty(window, 'Notification', {
    value: HostNotification, writable: true, configurable: true
  });
  // Until the module says otherwise, the page may not show notifications.
  permission = 'denied';
  invoke('notification:is_permission_granted', {}).then(function (granted) {
    if (granted === true) permission = 'granted';
  }, function () {});
})();
