// What the test pages share: reporting to the server that served them (where the test reads it),
// waiting for a flag the test sets, and calling a command with its answer reported.
function report(key, value) {
  return fetch('/report', {method: 'POST', body: JSON.stringify({key: key, value: value})});
}

// Resolves once the test has set the flag; the server holds each ask until it is set or a while
// has passed. A refused navigation of the page ends its requests under way: the ask is made again.
function waitFlag(name) {
  return fetch('/flag?wait=1&name=' + encodeURIComponent(name))
    .then(function (r) { return r.text(); }, function () { return '0'; })
    .then(function (v) { return v === '1' ? true : waitFlag(name); });
}

// Calls a command and reports its answer under `key` as {ok, value} or {ok: false, error}.
function call(key, command, args) {
  return window.__host.core.invoke(command, args)
    .then(function (v) { return report(key, {ok: true, value: v}); },
          function (e) { return report(key, {ok: false, error: String(e)}); });
}
