// Runs the bootstrap page's script against a small stand-in for the document, the image loader,
// the timers and the page command bridge, so its decisions can be checked without a web engine.
// Usage: node boot_page_test.mjs <path to boot/index.html>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const html = readFileSync(process.argv[2], 'utf8');
const script = html.slice(html.indexOf('<script>') + 8, html.indexOf('</script>'));
const CLOUD = 'https://tavik.app';
const NOW = 1700000000123;

class FakeElement {
  constructor(id) {
    this.id = id;
    this.children = [];
    this.text = '';
    this.value = '';
    this.disabled = false;
    this.style = {};
    this.listeners = {};
    this.classes = new Set();
    this.classList = {
      add: (c) => this.classes.add(c),
      remove: (c) => this.classes.delete(c),
      contains: (c) => this.classes.has(c),
    };
  }
  set textContent(t) { this.text = String(t); this.children = []; }
  get textContent() { return this.text + this.children.map((c) => c.text ?? '').join(''); }
  appendChild(child) { this.children.push(child); return child; }
  addEventListener(type, fn) { (this.listeners[type] ||= []).push(fn); }
  dispatch(type, event = {}) { (this.listeners[type] || []).forEach((fn) => fn(event)); }
  // A disabled button ignores click(), as in a browser.
  click() { if (!this.disabled) this.dispatch('click'); }
  focus() { this.focused = true; }
  // The message as lines: text nodes separated by <br> elements.
  lines() {
    const out = [''];
    for (const c of this.children) {
      if (c.tag === 'br') out.push(''); else out[out.length - 1] += c.text;
    }
    return out;
  }
}

// One page load. `commands` maps a command name to a function returning its promise.
function load({ search = '', commands = null } = {}) {
  const elements = {};
  for (const id of ['msg', 'open', 'srv', 'url', 'err', 'cancel', 'save', 'now']) {
    elements[id] = new FakeElement(id);
  }
  const timers = [];
  const images = [];
  const replaced = [];
  const calls = [];
  const window = {};
  if (commands) {
    window.__host = {
      core: {
        invoke: (name, args) => {
          calls.push([name, args === undefined ? undefined : JSON.parse(JSON.stringify(args))]);
          return commands[name] ? commands[name](args) : Promise.resolve(null);
        },
      },
    };
  }
  const sandbox = {
    window,
    document: {
      getElementById: (id) => elements[id],
      createElement: (tag) => ({ tag }),
      createTextNode: (text) => ({ text }),
    },
    location: { search, replace: (url) => replaced.push(url) },
    Image: class {
      constructor() { images.push(this); }
    },
    setTimeout: (fn, ms) => { timers.push({ fn, ms, live: true }); return timers.length; },
    clearTimeout: (id) => { if (timers[id - 1]) timers[id - 1].live = false; },
    URL,
    URLSearchParams,
    Date: { now: () => NOW },
    String,
  };
  const page = vm.createContext(sandbox);
  vm.runInContext(script, page);
  // Fires the oldest live timer of the given length.
  const fire = (ms) => {
    const t = timers.find((x) => x.live && x.ms === ms);
    assert.ok(t, `a live ${ms} ms timer`);
    t.live = false;
    t.fn();
  };
  return { page, el: elements, timers, images, replaced, calls, fire };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('normalize reduces an entry to an origin or rejects it', () => {
  const { page } = load();
  const cases = [
    ['', ''],                                   // empty is invalid
    [null, ''],                                 // a missing value counts as empty
    ['  / // ', ''],                            // only white space and "/" is invalid
    ['\ufeff\u3000 ///', ''],                   // byte-order mark and Unicode spaces count as white space
    ['chat.example.com', 'https://chat.example.com'],           // no scheme: https assumed
    ['HTTP://Chat.Example.COM/', 'http://chat.example.com'],    // scheme in capitals, host lowered
    ['https://chat.example.com:443', 'https://chat.example.com'],  // default port dropped
    ['http://chat.example.com:80/x', 'http://chat.example.com'],   // default port dropped
    ['http://10.0.0.5:8080', 'http://10.0.0.5:8080'],           // other port kept
    ['https://user:pw@chat.example.com/app?x=1#y', 'https://chat.example.com'],  // parts dropped
    ['ftp://files.example.com', 'https://ftp'],                 // other scheme becomes the host
    ['  chat.example.com///  ', 'https://chat.example.com'],    // trailing slashes after the trim
    ['https://채팅.회사.kr', 'https://xn--ou6bo7j.xn--vf4b131b.kr'],  // international name in ASCII
    ['http://:8080', ''],                                       // no host
    ['https://', 'https://https'],                              // "/" goes first, so "https:" is a host
    ['https://exa mple.com', ''],                               // not an address
    ['http://[::1]:8443/', 'http://[::1]:8443'],                // IPv6 host kept in brackets
  ];
  for (const [input, expected] of cases) {
    assert.equal(page.normalize(input), expected, JSON.stringify(input));
  }
});

test('without a bridge the cloud is probed and a loaded image hands over to /app', () => {
  const { images, replaced, el, calls } = load();
  assert.equal(calls.length, 0);
  assert.equal(images.length, 1);
  assert.equal(images[0].src, `${CLOUD}/favicon.svg?v=2&ts=${NOW}`);
  assert.ok(!el.msg.classes.has('show'));
  images[0].onload();
  assert.deepEqual(replaced, [`${CLOUD}/app`]);
});

test('a remembered server keeps its port, and failures show its message and retry', async () => {
  const server = 'http://10.0.0.5:8080';
  const t = load({ commands: { get_server: () => Promise.resolve(server) } });
  assert.equal(t.images.length, 0);  // nothing before get_server has answered
  await settle();
  assert.equal(t.images[0].src, `${server}/favicon.svg?v=2&ts=${NOW}`);
  t.images[0].onerror();
  assert.deepEqual(t.el.msg.lines(), ['회사 서버(10.0.0.5:8080)에 닿지 않아요.',
    '사내망·VPN 연결을 확인해 주세요.', '연결되면 바로 이어서 열려요.']);
  assert.ok(t.el.msg.classes.has('show'));
  assert.equal(t.page.tries, 1);
  t.fire(3000);  // the pause ends: a second probe
  assert.equal(t.images.length, 2);
  t.fire(5000);  // that one times out: counted, next probe planned
  assert.equal(t.page.tries, 2);
  t.images[1].onload();  // a load after the time-out changes nothing
  t.images[1].onerror();
  assert.deepEqual(t.replaced, []);
  assert.equal(t.page.tries, 2);
  t.fire(3000);
  t.images[2].onload();
  assert.deepEqual(t.replaced, [`${server}/app`]);
});

test('the cloud message, and only a lower-case scheme is removed from a server', async () => {
  const cloud = load({ commands: { get_server: () => Promise.resolve(CLOUD) } });
  await settle();
  cloud.images[0].onerror();
  assert.deepEqual(cloud.el.msg.lines(), ['인터넷 연결을 확인해 주세요.', '연결되면 바로 이어서 열려요.']);
  cloud.el.open.click();
  assert.equal(cloud.el.now.textContent, '지금: 타빅 클라우드(tavik.app)');
  assert.equal(cloud.el.url.value, '');

  const upper = load({ commands: { get_server: () => Promise.resolve('HTTPS://a.example') } });
  await settle();
  upper.images[0].onerror();
  assert.equal(upper.el.msg.lines()[0], '회사 서버(HTTPS://a.example)에 닿지 않아요.');
});

test('a rejected, null or empty get_server leaves the cloud', async () => {
  for (const answer of [Promise.reject('x'), Promise.resolve(null), Promise.resolve('')]) {
    const t = load({ commands: { get_server: () => answer } });
    await settle();
    assert.equal(t.page.base, CLOUD);
    assert.equal(t.images[0].src.startsWith(`${CLOUD}/favicon.svg`), true);
  }
});

test('?server=1 opens the form at once and probes nothing; other values probe', async () => {
  const server = 'https://chat.example.com';
  const t = load({ search: '?server=1', commands: { get_server: () => Promise.resolve(server) } });
  await settle();
  assert.equal(t.images.length, 0);
  assert.ok(t.el.srv.classes.has('show'));
  assert.equal(t.el.open.style.display, 'none');
  assert.equal(t.el.now.textContent, `지금: ${server}`);
  assert.equal(t.el.url.value, server);
  assert.ok(t.el.url.focused);

  const bare = load({ search: '?server=1' });
  assert.equal(bare.images.length, 0);
  assert.equal(bare.el.now.textContent, '지금: 타빅 클라우드(tavik.app)');

  for (const search of ['?server=2', '?server=1x', '?server=', '?other=1']) {
    assert.equal(load({ search }).images.length, 1, search);
  }
});

test('opening the form during a probe stops further probes but not the one under way', () => {
  const t = load();
  t.el.open.click();
  t.images[0].onerror();
  assert.ok(t.el.msg.classes.has('show'));  // shown again above the form
  t.fire(3000);
  assert.equal(t.images.length, 1);  // no new probe
  const u = load();
  u.el.open.click();
  u.images[0].onload();
  assert.deepEqual(u.replaced, [`${CLOUD}/app`]);
});

test('save checks the entry, sends set_server once, and recovers from a rejection', async () => {
  let reject;
  const t = load({ commands: { set_server: () => new Promise((_, no) => { reject = no; }) } });
  await settle();
  t.el.open.click();
  t.el.url.value = ' / ';
  t.el.save.click();
  assert.equal(t.el.err.textContent, '주소를 확인해 주세요 (예: https://tavik.회사도메인)');
  assert.equal(t.el.save.disabled, false);
  assert.equal(t.calls.filter((c) => c[0] === 'set_server').length, 0);

  t.el.url.value = 'Chat.Example.com:8443/app';
  t.el.url.dispatch('keydown', { key: 'Enter' });
  assert.equal(t.el.err.textContent, '');  // a valid save empties the error line
  assert.equal(t.el.save.disabled, true);
  assert.deepEqual(t.calls.at(-1), ['set_server', { url: 'https://chat.example.com:8443' }]);
  t.el.url.dispatch('keydown', { key: 'Enter' });  // Enter while disabled does nothing
  assert.equal(t.calls.filter((c) => c[0] === 'set_server').length, 1);

  reject('저장 실패: disk full');
  await settle();
  assert.equal(t.el.err.textContent, '저장 실패: disk full');
  assert.equal(t.el.save.disabled, false);
  assert.equal(t.el.url.value, 'Chat.Example.com:8443/app');
  t.el.save.click();  // a second save sends again
  assert.equal(t.calls.filter((c) => c[0] === 'set_server').length, 2);
  assert.deepEqual(t.replaced, []);
});

test('cancel asks the shell to clear the server, or goes to the cloud without a bridge', async () => {
  const t = load({ commands: { clear_server: () => Promise.reject('nope') } });
  await settle();
  t.el.open.click();
  t.el.err.textContent = 'earlier error';
  t.el.cancel.click();
  await settle();
  assert.deepEqual(t.calls.at(-1), ['clear_server', undefined]);
  assert.equal(t.el.err.textContent, 'earlier error');  // cancel leaves the error line
  assert.deepEqual(t.replaced, []);

  const bare = load();
  bare.el.open.click();
  bare.el.cancel.click();
  assert.deepEqual(bare.replaced, [`${CLOUD}/app`]);
  const direct = load();
  direct.el.open.click();
  direct.el.url.value = 'http://10.0.0.5:80/';
  direct.el.save.click();
  assert.deepEqual(direct.replaced, ['http://10.0.0.5/app']);
});
