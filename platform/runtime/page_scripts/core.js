// The core page interface: window.__host.core.invoke(command, args) -> Promise, and the drag strip.
(function () {
  'use strict';
  if (window.__host && window.__host.core) return;

  var BRIDGE = 'app-bridge://localhost/';
  var REQUEST_EVENT = '__host-bridge-request';
  var ACCEPTED_EVENT = '__host-bridge-accepted';
  var REPLY_EVENT = '__host-bridge-reply';
  var pending = {};
  var nextId = 1;
  var fetchBlocked = false;

  function settle(ok, value, resolve, reject) {
    if (ok) resolve(value);
    else reject(value);
  }

  // Normal channel: a POST to the bridge scheme; the engine attaches the page's origin. A 2xx answer
  // carries the JSON value, any other the JSON text of the rejection.
  function sendByFetch(command, body) {
    return fetch(BRIDGE + encodeURIComponent(command), {method: 'POST', body: body})
      .then(function (response) {
        return response.text().then(function (text) {
          var value = null;
          if (text) {
            try { value = JSON.parse(text); } catch (e) { value = text; }
          }
          return new Promise(function (resolve, reject) {
            settle(response.ok, value, resolve, reject);
          });
        });
      });
  }

  // Fallback channel, for pages whose content-security policy blocks the fetch: our script in an
  // isolated world (top frame only) forwards the request to the native side. It accepts a request
  // synchronously, so a frame without it is told at once.
  function sendByMessage(command, body, fetchError) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending[id] = {resolve: resolve, reject: reject, accepted: false};
      document.dispatchEvent(new CustomEvent(REQUEST_EVENT, {
        detail: JSON.stringify({id: id, command: command, body: body})
      }));
      if (!pending[id].accepted) {
        delete pending[id];
        reject(fetchError);
      }
    });
  }

  document.addEventListener(ACCEPTED_EVENT, function (event) {
    var entry = pending[Number(event.detail)];
    if (entry) entry.accepted = true;
  });
  document.addEventListener(REPLY_EVENT, function (event) {
    var reply;
    try { reply = JSON.parse(event.detail); } catch (e) { return; }
    var entry = pending[reply.id];
    if (!entry) return;
    delete pending[reply.id];
    settle(reply.ok, reply.ok ? reply.value : reply.error, entry.resolve, entry.reject);
  });

  // The transport: one small function, replaceable as a whole.
  function send(command, body) {
    if (fetchBlocked) return sendByMessage(command, body, new Error('the command bridge is blocked'));
    return sendByFetch(command, body).catch(function (error) {
      // A TypeError is a fetch that never reached the bridge; an answered rejection is not retried.
      if (!(error instanceof TypeError)) throw error;
      return sendByMessage(command, body, error).then(function (value) {
        fetchBlocked = true;
        return value;
      });
    });
  }

  function invoke(command, args) {
    var body;
    try {
      body = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(error);
    }
    return send(String(command), body === undefined ? '{}' : body);
  }

  var core = {};
  Object.defineProperty(core, 'invoke', {value: invoke, enumerable: true});
  var host = window.__host || {};
  Object.defineProperty(host, 'core', {value: Object.freeze(core), enumerable: true});
  if (!window.__host) {
    Object.defineProperty(window, '__host', {value: host, enumerable: false});
  }

  // The drag strip: the primary button pressed on an element that carries the attribute itself
  // moves the window; a second press of a double click toggles the maximised state.
  var DRAG_ATTRIBUTE = 'data-host-drag-region';
  document.addEventListener('mousedown', function (event) {
    var target = event.target;
    if (event.button !== 0 || !target || typeof target.hasAttribute !== 'function') return;
    if (!target.hasAttribute(DRAG_ATTRIBUTE)) return;
    var command = event.detail === 2 ? 'window:toggle_maximize' : 'window:start_dragging';
    invoke(command, {}).catch(function () {});
  });
})();
