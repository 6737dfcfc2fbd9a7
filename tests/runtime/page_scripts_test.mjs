// Runs the platform's page-side scripts against a small stand-in for a page: a document that
// dispatches events, a fetch that plays the bridge scheme, and links and elements to click, so the
// scripts' decisions can be checked without a web engine.
// Usage: node page_scripts_test.mjs <platform/runtime/page_scripts folder>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const folder = process.argv[2];
const source = (name) => readFileSync(`${folder}/${name}.js`, 'utf8');
const MODULE_SCRIPTS = ['dialogs', 'notifications', 'opener', 'updater', 'window_state'];

// A page: `answer(command, body)` decides each bridge request: {status, body} answers it,
// 'blocked' makes the fetch fail as a content-security policy would.
function makePage({ answer = () => ({ status: 200, body: 'null' }), fallback = null,
                    core = true } = {}) {
  const listeners = {};
  const requests = [];
  const document = {
    addEventListener(type, fn) { (listeners[type] ||= []).push(fn); },
    dispatchEvent(event) { (listeners[event.type] || []).slice().forEach((fn) => fn(event)); return true; },
    location: { href: 'https://page.example/app' },
  };
  // Window and document share one listener table: no test needs to tell them apart.
  const page = { document, requests, console, URL, addEventListener: document.addEventListener };
  page.window = page;
  const context = vm.createContext(page);
  vm.runInContext(`
    class CustomEvent { constructor(type, init) { this.type = type; this.detail = init && init.detail; } }
    var __answer;
    function fetch(address, init) {
      var reply = __answer(address, init);
      if (reply === 'blocked') return Promise.reject(new TypeError('Load failed'));
      return Promise.resolve({ ok: reply.status >= 200 && reply.status < 300,
                               text: function () { return Promise.resolve(reply.body); } });
    }`, context);
  page.__answer = (address, init) => {
    const command = decodeURIComponent(address.slice('app-bridge://localhost/'.length));
    requests.push({ address, command, args: JSON.parse(init.body), method: init.method });
    return answer(command, init.body);
  };
  if (fallback) {
    // Our isolated-world half, reduced to its contract: accept synchronously, answer later.
    document.addEventListener('__host-bridge-request', (event) => {
      const request = JSON.parse(event.detail);
      document.dispatchEvent({ type: '__host-bridge-accepted', detail: String(request.id) });
      Promise.resolve(fallback(request.command, request.body)).then((reply) =>
        document.dispatchEvent({ type: '__host-bridge-reply',
                                 detail: JSON.stringify({ id: request.id, ...reply }) }));
    });
  }
  const run = (name) => vm.runInContext(source(name), context);
  if (core) run('core');
  MODULE_SCRIPTS.forEach(run);
  page.startup = requests.splice(0);  // what the scripts sent by themselves while loading
  page.fire = (type, event) => {
    event.type = type;
    (listeners[type] || []).slice().forEach((fn) => fn(event));
  };
  return page;
}

const settle = (promise) => promise.then((value) => ({ ok: true, value }),
                                         (error) => ({ ok: false, error }));
const flush = () => new Promise((resolve) => setImmediate(resolve));

test('invoke posts the arguments to the bridge and settles with the answer', async () => {
  const page = makePage({
    answer: (command) => command === 'get_server'
      ? { status: 200, body: '"https://corp.example"' }
      : { status: 403, body: JSON.stringify(`The command "${command}" is not allowed for this page.`) },
  });
  const invoke = page.window.__host.core.invoke;
  assert.deepEqual(await settle(invoke('get_server')), { ok: true, value: 'https://corp.example' });
  assert.deepEqual(await settle(invoke('set_server', { url: 'x' })),
                   { ok: false, error: 'The command "set_server" is not allowed for this page.' });
  assert.deepEqual(page.requests.map((r) => [r.method, r.address, r.args]), [
    ['POST', 'app-bridge://localhost/get_server', {}],
    ['POST', 'app-bridge://localhost/set_server', { url: 'x' }],
  ]);
  // A command name is one path segment whatever it holds.
  await settle(invoke('../window:close'));
  assert.equal(page.requests.at(-1).address, 'app-bridge://localhost/..%2Fwindow%3Aclose');
});

test('a blocked fetch falls back to the isolated-world channel', async () => {
  const page = makePage({ answer: () => 'blocked',
                          fallback: (command) => ({ ok: true, value: `via fallback: ${command}` }) });
  const invoke = page.window.__host.core.invoke;
  assert.deepEqual(await settle(invoke('get_server')), { ok: true, value: 'via fallback: get_server' });
  // Once the fetch is known to be blocked, later calls go straight to the fallback.
  assert.deepEqual(await settle(invoke('alive')), { ok: true, value: 'via fallback: alive' });
  assert.equal(page.requests.length, 1);
});

test('without the fallback half (a frame) the fetch error stands', async () => {
  const page = makePage({ answer: () => 'blocked' });
  const result = await settle(page.window.__host.core.invoke('get_server'));
  assert.equal(result.ok, false);
  assert.equal(result.error.message, 'Load failed');
});

test('an answered rejection is not retried on the fallback', async () => {
  let fallbackCalls = 0;
  const page = makePage({ answer: () => ({ status: 400, body: '"no"' }),
                          fallback: () => { fallbackCalls++; return { ok: true, value: 1 }; } });
  assert.deepEqual(await settle(page.window.__host.core.invoke('x')), { ok: false, error: 'no' });
  assert.equal(fallbackCalls, 0);
});

test('the drag strip moves the window and a double press toggles maximise', async () => {
  const page = makePage();
  const strip = { hasAttribute: (name) => name === 'data-host-drag-region' };
  const child = { hasAttribute: () => false };  // an element inside the strip, without the attribute
  page.fire('mousedown', { target: strip, button: 0, detail: 1 });
  page.fire('mousedown', { target: strip, button: 0, detail: 2 });
  page.fire('mousedown', { target: strip, button: 2, detail: 1 });
  page.fire('mousedown', { target: child, button: 0, detail: 1 });
  await flush();
  assert.deepEqual(page.requests.map((r) => r.command),
                   ['window:start_dragging', 'window:toggle_maximize']);
});

test('Notification reads denied, shows nothing itself and refuses permission', async () => {
  const page = makePage({ answer: (command) => ({ status: 403, body: JSON.stringify(`refused ${command}`) }) });
  const Notification = page.window.Notification;
  assert.equal(Notification.permission, 'denied');
  new Notification('제목', { body: '본문' });
  const asked = await settle(Notification.requestPermission());
  assert.equal(asked.ok, false);
  await flush();
  assert.deepEqual(page.startup.map((r) => r.command), ['notification:is_permission_granted']);
  assert.deepEqual(page.requests.map((r) => r.command),
                   ['notification:notify', 'notification:request_permission']);
  assert.deepEqual(page.requests[0].args.options, { title: '제목', body: '본문', icon: '', tag: '' });
  assert.equal(Notification.permission, 'denied');
});

test('alert sends a request and returns; confirm gives a refused promise', async () => {
  const page = makePage({ answer: () => ({ status: 403, body: '"refused"' }) });
  assert.equal(page.window.alert('hi'), undefined);
  assert.deepEqual(await settle(page.window.confirm('sure?')), { ok: false, error: 'refused' });
  assert.deepEqual(page.requests.map((r) => r.command), ['dialog:message', 'dialog:message']);
});

test('clicks that would open a new window go to the opener command, others are left alone', async () => {
  const cases = [
    // [link target, href, event fields, intercepted?, what it proves]
    ['_blank', 'https://a.example/x', {}, true, 'target _blank, https'],
    ['', 'https://a.example/x', { ctrlKey: true }, true, 'Ctrl held'],
    ['', 'mailto:a@b.example', { shiftKey: true }, true, 'Shift held, mailto'],
    ['_blank', 'tel:+821012345678', {}, true, 'tel'],
    ['', 'https://a.example/x', {}, false, 'plain click follows the navigation policy'],
    ['_blank', 'https://a.example/x', { metaKey: true }, false, 'Meta held'],
    ['_blank', 'https://a.example/x', { altKey: true }, false, 'Alt held'],
    ['_blank', 'https://a.example/x', { button: 1 }, false, 'middle button'],
    ['_blank', 'https://a.example/x', { defaultPrevented: true }, false, 'cancelled by the page'],
    ['_blank', 'ftp://a.example/x', {}, false, 'other scheme'],
    ['_blank', '', {}, false, 'empty address'],
  ];
  for (const [target, href, fields, intercepted, comment] of cases) {
    const page = makePage();
    const link = { nodeType: 1, localName: 'a', href, target };
    let prevented = false;
    const event = { button: 0, target: link, composedPath: () => [link, {}],
                    preventDefault: () => { prevented = true; }, ...fields };
    page.fire('click', event);
    await flush();
    assert.equal(prevented, intercepted, comment);
    assert.deepEqual(page.requests.map((r) => [r.command, r.args.url]),
                     intercepted ? [['opener:open_url', href]] : [], comment);
  }
});

test('module scripts do nothing without the page object', () => {
  const page = makePage({ core: false });
  assert.equal(page.window.__host, undefined);
  assert.equal(page.window.Notification, undefined);
  assert.equal(page.window.alert, undefined);
  assert.deepEqual(page.startup, []);
});
