// The fallback channel's half in our isolated world (top frame only): takes requests that the core
// script dispatches on the document, hands them to the native message handler with the document's
// address as this world sees it, and dispatches the replies back.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.hostBridge;
  if (!handler) return;

  function reply(message) {
    document.dispatchEvent(new CustomEvent('__host-bridge-reply', {detail: JSON.stringify(message)}));
  }

  document.addEventListener('__host-bridge-request', function (event) {
    var request;
    try { request = JSON.parse(event.detail); } catch (e) { return; }
    if (!request || typeof request.id !== 'number') return;
    document.dispatchEvent(new CustomEvent('__host-bridge-accepted', {detail: String(request.id)}));
    var message = {
      command: String(request.command),
      body: String(request.body),
      address: String(document.location.href)
    };
    // The native side answers with the JSON text {"ok":true,"value":…} or {"ok":false,"error":"…"}.
    Promise.resolve(handler.postMessage(message)).then(function (text) {
      var answer;
      try { answer = JSON.parse(text); } catch (e) { answer = {ok: false, error: String(text)}; }
      reply({id: request.id, ok: !!answer.ok, value: answer.value, error: answer.error});
    }, function (error) {
      reply({id: request.id, ok: false, error: String(error && error.message || error)});
    });
  });
})();
