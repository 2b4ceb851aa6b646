// A long conversation and a streaming answer in the program, a bare
// WebKitGTK window and Chromium's app window, one after another in each round,
// in the same private world (see run.sh). The fake service serves the
// generated heavy chat page as /chat (tests/fake-service/heavy-chat.mjs); the
// page measures itself and reports. Per start:
//   - navigation → rendered: the page's navigation start to the second frame
//     after the whole conversation went into the document (page clock);
//   - one re-render of the growing answer: Markdown to HTML into the
//     document, with the layout the scroll to the end forces; median and p95;
//   - frames/s and the worst gap between frames while the answer streams;
//   - key → next frame: 20 real key presses (xdotool, X test events into the
//     focused window) spread over the stream, from the moment the bench sends
//     each to the page's first animation frame after its keydown, and the
//     part of it until the keydown reaches the page;
//   - the page's main thread during the stream: its share on the CPU, and of
//     that the share in re-renders (the rest is painting and the engine's
//     other work);
//   - CPU seconds of all the browser's processes between navigation start and
//     rendered (from /proc, sampled every 100 ms), split by process role;
//   - PSS of all its processes when rendered and after the stream.
// Prints medians (min–max) over the rounds and the ratios to Chromium;
// --detail adds each key press and the busiest threads up to rendered and
// during the stream.
// Figures are printed, never asserted.
//
//   node bench/heavy/heavy.mjs [--rounds N] [--quick] [--kinds program,bare,chromium] [--detail]
//                              [--candidate PATH]
// --candidate adds another build of the program as one more kind, measured in
// the same rounds (an A/B of a change to the program).
import { execFile, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { World, waitFor } from '../../tests/e2e/harness.mjs';
import { closeStart, freshProfile, startCommand } from '../kinds.mjs';

const run = promisify(execFile);

function options(argv) {
  const o = { rounds: 4, quick: false, kinds: ['program', 'bare', 'chromium'], detail: false, warmup: true, candidate: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--quick') o.quick = true;
    else if (a === '--detail') o.detail = true;
    else if (a === '--no-warmup') o.warmup = false;
    else if (a === '--rounds' && /^[1-9]\d*$/.test(argv[i + 1] ?? '')) o.rounds = Number(argv[++i]);
    else if (a === '--candidate' && argv[i + 1]) o.candidate = argv[++i];
    else if (a === '--kinds' && /^(program|bare|chromium)(,(program|bare|chromium))*$/.test(argv[i + 1] ?? '')) o.kinds = argv[++i].split(',');
    else throw new Error(`heavy.mjs: unknown or incomplete option ${a}\n`
      + 'usage: heavy.mjs [--rounds N] [--quick] [--kinds program,bare,chromium] [--detail] [--no-warmup] [--candidate PATH]');
  }
  if (o.candidate) o.kinds.splice(o.kinds.indexOf('program') + 1, 0, 'candidate');
  if (o.quick && !argv.includes('--rounds')) o.rounds = 1;
  if (o.quick) o.warmup = false;
  return o;
}

const opt = options(process.argv.slice(2));
const page = opt.quick ? { messages: 80, tokens: 600, rate: 60 } : { messages: 400, tokens: 3000, rate: 60 };
const streamMs = (page.tokens * 1000) / page.rate;
const keyCount = 20;
const keyLetters = 'abcdefghijklmnopqrst'.split('');
const windowTitle = { program: 'Brivane', candidate: 'Brivane', bare: 'Bare', chromium: 'Heavy chat' };
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const loadavg = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// All processes of this private world (the sandbox has its own /proc): pid,
// parent, CPU ticks so far, and the role of the process in its browser.
function snapshot() {
  const out = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.set(Number(name), { pid: Number(name), comm, ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch { /* gone meanwhile */ }
  }
  return out;
}

function below(root, snap) {
  const pids = [root];
  for (let i = 0; i < pids.length; i++) for (const p of snap.values()) if (p.ppid === pids[i]) pids.push(p.pid);
  return pids.filter((pid) => snap.has(pid));
}

// Read at each sample: a process may still be its parent's fork (or the
// sandbox launcher) when first seen, and becomes its role when it execs or,
// in Chromium, names itself.
function role(pid, comm) {
  if (/^WebKitWebProces/.test(comm)) return 'web';
  if (/^WebKitNetworkPr/.test(comm)) return 'network';
  if (/^WebKitGPUProces/.test(comm)) return 'gpu';
  if (comm === 'brivane-desktop' || /^bench_bare/.test(comm)) return 'ui';
  if (comm !== 'chromium') return 'other';
  let type;
  try { type = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/).find((a) => a.startsWith('--type=')); } catch { return 'other'; }
  if (!type) return 'ui';
  if (type === '--type=renderer') return 'web';
  if (type === '--type=gpu-process') return 'gpu';
  if (type === '--type=utility') return 'network';
  return 'other';
}

// Samples the CPU ticks of each process below `root` every 100 ms.
function cpuSampler(root) {
  const samples = [];
  let stop = false;
  (async () => {
    while (!stop) {
      const snap = snapshot();
      const procs = new Map();
      for (const pid of below(root, snap)) {
        const p = snap.get(pid);
        procs.set(pid, { ticks: p.ticks, role: role(pid, p.comm) });
      }
      samples.push({ t: Date.now(), procs });
      await sleep(100);
    }
  })();
  // CPU seconds between two wall times, in total and by role.
  const between = (from, to) => {
    const a = [...samples].reverse().find((s) => s.t <= from) ?? samples[0];
    const b = samples.find((s) => s.t >= to) ?? samples[samples.length - 1];
    const split = { ui: 0, web: 0, network: 0, gpu: 0, other: 0 };
    for (const [pid, p] of b.procs) split[p.role] += (p.ticks - (a.procs.get(pid)?.ticks ?? 0)) / ticksPerSecond;
    return { total: Object.values(split).reduce((x, y) => x + y, 0), split };
  };
  return { between, end: () => { stop = true; } };
}

// CPU ticks of each thread of the processes below `root`, by "process/thread"
// name; a process's main thread is "process/main".
function threadTicks(root) {
  const out = new Map();
  const snap = snapshot();
  for (const pid of below(root, snap)) {
    let tids = [];
    try { tids = readdirSync(`/proc/${pid}/task`); } catch { continue; }
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const thread = Number(tid) === pid ? 'main' : stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const name = `${role(pid, snap.get(pid).comm)}/${thread}`;
        out.set(`${pid}/${tid}`, { name, ticks: Number(f[11]) + Number(f[12]) });
      } catch { /* gone */ }
    }
  }
  return out;
}

// CPU seconds by thread name between two threadTicks snapshots, largest first.
function threadSplit(before, after) {
  const byName = new Map();
  for (const [key, t] of after) {
    byName.set(t.name, (byName.get(t.name) ?? 0) + (t.ticks - (before.get(key)?.ticks ?? 0)) / ticksPerSecond);
  }
  return [...byName].filter(([, s]) => s > 0).sort((a, b) => b[1] - a[1]);
}

function pssMiB(root) {
  let kib = 0;
  for (const pid of below(root, snapshot())) {
    try { kib += Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0); } catch { /* gone */ }
  }
  return kib / 1024;
}

function command(kind, profile) {
  return kind === 'candidate' ? { command: opt.candidate } : startCommand(kind, profile);
}

const sorted = (xs) => xs.filter((x) => x !== null && x !== undefined && !Number.isNaN(x)).sort((a, b) => a - b);
const quantile = (xs, q) => { const s = sorted(xs); return s.length ? s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)] : null; };
const median = (xs) => quantile(xs, 0.5);

async function measure(world, kind, { measured = true } = {}) {
  const { profile, env } = freshProfile(world, kind);
  const seen = world.reports().length;
  const report = (k) => world.reports().slice(seen).find((r) => r.body?.kind === k);
  const child = world.startProgram({ ...command(kind, profile), env });
  const cpu = cpuSampler(child.pid);
  const r = { kind, load: loadavg() };
  try {
    const failed = () => { const e = report('heavy-error'); if (e) throw new Error(`${kind}: the page failed: ${e.body.data.message}`); };
    const rendered = await waitFor(`the conversation rendered in the ${kind}`, () => { failed(); return report('heavy-rendered'); },
      { timeoutMs: 180000, intervalMs: 50 });
    r.pssRendered = pssMiB(child.pid);
    r.threadsRendered = threadSplit(new Map(), threadTicks(child.pid));
    if (!measured) return null;
    r.renderedMs = rendered.body.data.renderedMs;
    const windowId = await world.waitForWindow(windowTitle[kind], 20000);
    world.focus(windowId);
    const stream = await waitFor(`the answer to stream in the ${kind}`, () => report('heavy-stream'), { timeoutMs: 60000, intervalMs: 20 });
    const threadsBefore = threadTicks(child.pid);
    // The key presses, spread over the stream (leaving its first and last seconds).
    const sent = [];
    const first = stream.body.data.startWall + Math.min(1500, streamMs / 10);
    const gap = (streamMs - 2 * Math.min(1500, streamMs / 10)) / keyCount;
    for (let i = 0; i < keyCount; i++) {
      await sleep(Math.max(0, first + i * gap - Date.now()));
      const at = Date.now();
      await run('xdotool', ['key', keyLetters[i]], { env: world.env(), timeout: 10000 });
      sent.push({ key: keyLetters[i], at });
    }
    const done = await waitFor(`the answer to finish in the ${kind}`, () => { failed(); return report('heavy-done'); },
      { timeoutMs: streamMs * 4 + 120000, intervalMs: 100 });
    r.pssAfter = pssMiB(child.pid);
    r.threads = threadSplit(threadsBefore, threadTicks(child.pid));
    const d = done.body.data;
    const n = rendered.body.data;
    r.cpuNav = cpu.between(n.navigationWall, n.renderedWall);
    r.cpuStream = cpu.between(d.startWall, d.endWall);
    r.renders = d.renders.length;
    r.renderMedian = median(d.renders);
    r.renderP95 = quantile(d.renders, 0.95);
    r.fps = d.framesPerSecond;
    r.worstGap = d.worstGapMs;
    r.worstGapAt = d.worstGapAtMs;
    r.longestRender = d.longestRender;
    r.streamS = d.streamMs / 1000;
    // Where the page's main thread spends the stream: its re-renders (script,
    // style and layout, which the re-render's scroll forces) and, on top, what
    // else keeps it on the CPU (painting, the engine's rendering updates).
    r.renderShare = (100 * d.renders.reduce((a, b) => a + b, 0)) / d.streamMs;
    r.mainShare = (100 * (r.threads.find(([n]) => n === 'web/main')?.[1] ?? 0)) / r.streamS;
    const pageKeys = [...d.keys];
    r.keyDowns = [];
    r.keyLatencies = sent.map((s) => {
      const k = pageKeys.findIndex((p) => p.key === s.key && p.downWall >= s.at - 5);
      if (k < 0) return null;
      const [hit] = pageKeys.splice(k, 1);
      r.keyDowns.push(hit.downWall - s.at);
      return hit.frameWall === null ? null : hit.frameWall - s.at;
    });
    r.keysSentAt = sent.map((s) => s.at - d.startWall);
    r.keysSeen = r.keyLatencies.filter((x) => x !== null).length;
    r.keyMedian = median(r.keyLatencies);
    r.keyWorst = sorted(r.keyLatencies).pop() ?? null;
    return r;
  } finally {
    cpu.end();
    await closeStart(world, kind, child, windowTitle[kind], below(child.pid, snapshot()));
  }
}

function line(r) {
  const f = (v, d = 0) => (v === null || v === undefined ? '-' : v.toFixed(d));
  const s = r.cpuNav.split;
  return `${r.kind.padEnd(8)} rendered ${f(r.renderedMs)} ms  re-render ${f(r.renderMedian, 1)}/${f(r.renderP95, 1)} ms (${r.renders})`
    + `  ${f(r.fps, 1)} frames/s, worst gap ${f(r.worstGap)} ms  key→frame ${f(r.keyMedian)}/${f(r.keyWorst)} ms (${r.keysSeen}/${keyCount})`
    + `  CPU ${f(r.cpuNav.total, 2)} s (ui ${f(s.ui, 2)} web ${f(s.web, 2)} net ${f(s.network, 2)} gpu ${f(s.gpu, 2)} other ${f(s.other, 2)})`
    + `  stream CPU ${f(r.cpuStream.total, 1)} s (ui ${f(r.cpuStream.split.ui, 1)} web ${f(r.cpuStream.split.web, 1)} gpu ${f(r.cpuStream.split.gpu, 1)})`
    + `  PSS ${f(r.pssRendered)}/${f(r.pssAfter)} MiB  load ${r.load}`;
}

const world = await World.start({ name: 'heavy', serviceOptions: ['--heavy-chat',
  `messages=${page.messages},tokens=${page.tokens},rate=${page.rate},seed=7`] });
try {
  console.log(`heavy chat: ${page.messages} messages, then ${page.tokens} tokens at ${page.rate}/s; ${opt.rounds} round(s)`
    + `; load average before: ${loadavg()}`);
  const results = Object.fromEntries(opt.kinds.map((k) => [k, []]));
  // One unmeasured start of each, up to the rendered conversation, warms the
  // file cache for all alike.
  if (opt.warmup) for (const kind of opt.kinds) await measure(world, kind, { measured: false });
  for (let i = 0; i < opt.rounds; i++) {
    const order = [...opt.kinds.slice(i % opt.kinds.length), ...opt.kinds.slice(0, i % opt.kinds.length)];
    for (const kind of order) {
      const r = await measure(world, kind);
      results[kind].push(r);
      console.log(`round ${i + 1} ${line(r)}`);
      if (opt.detail) {
        console.log(`    worst frame gap starts ${Math.round(r.worstGapAt)} ms into the stream; the longest re-render`
          + ` (${Math.round(r.longestRender.ms)} ms) ${Math.round(r.longestRender.atMs)} ms; keys sent at`
          + ` ${r.keysSentAt.map((t) => Math.round(t)).join(' ')} ms`);
        console.log(`    key → frame (ms): ${r.keyLatencies.map((x) => (x === null ? '-' : Math.round(x))).join(' ')}`);
        console.log(`    CPU s by thread from start to rendered: ${r.threadsRendered.slice(0, 8).map(([n, v]) => `${n} ${v.toFixed(2)}`).join(', ')}`);
        console.log(`    CPU s by thread during the stream: ${r.threads.slice(0, 8).map(([n, v]) => `${n} ${v.toFixed(2)}`).join(', ')}`);
      }
    }
  }
  console.log(`load average after: ${loadavg()}`);

  const pick = (kind, get) => results[kind].map(get);
  const spread = (xs, d) => {
    const s = sorted(xs);
    return s.length ? `${median(s).toFixed(d)} (${s[0].toFixed(d)}–${s[s.length - 1].toFixed(d)})` : '-';
  };
  const rows = [
    ['navigation → conversation rendered (ms)', (r) => r.renderedMs, 0],
    ['one re-render, median (ms)', (r) => r.renderMedian, 1],
    ['one re-render, p95 (ms)', (r) => r.renderP95, 1],
    ['frames/s during the stream', (r) => r.fps, 1],
    ['worst frame gap during the stream (ms)', (r) => r.worstGap, 0],
    ['key → next frame, median (ms)', (r) => r.keyMedian, 0],
    ['  of it key → the page\'s keydown, median (ms)', (r) => median(r.keyDowns), 0],
    ['key → next frame, worst (ms)', (r) => r.keyWorst, 0],
    ['CPU s, navigation → rendered', (r) => r.cpuNav.total, 2],
    ['  of it the UI process(es)', (r) => r.cpuNav.split.ui, 2],
    ['  of it the web process(es)', (r) => r.cpuNav.split.web, 2],
    ['  of it the GPU/compositor process', (r) => r.cpuNav.split.gpu, 2],
    ['  of it network and other', (r) => r.cpuNav.split.network + r.cpuNav.split.other, 2],
    ['CPU s during the stream', (r) => r.cpuStream.total, 1],
    ['  of it the web process(es)', (r) => r.cpuStream.split.web, 1],
    ['PSS when rendered (MiB)', (r) => r.pssRendered, 0],
    ['PSS after the stream (MiB)', (r) => r.pssAfter, 0],
    ['re-renders during the stream', (r) => r.renders, 0],
    ['page\'s main thread on the CPU, % of the stream', (r) => r.mainShare, 0],
    ['  of it in re-renders (script, style, layout), %', (r) => r.renderShare, 0],
  ];
  const kinds = opt.kinds;
  const chromium = kinds.includes('chromium');
  console.log(`\nmedian (min–max) over ${opt.rounds} round(s)${chromium ? '; in brackets the ratio to Chromium of the medians' : ''}`);
  console.log(`| | ${kinds.join(' | ')} |`);
  console.log(`|---|${kinds.map(() => '---').join('|')}|`);
  for (const [label, get, d] of rows) {
    const base = chromium ? median(pick('chromium', get)) : null;
    console.log(`| ${label} | ${kinds.map((k) => {
      const m = median(pick(k, get));
      const ratio = k !== 'chromium' && base && m !== null ? ` [${(m / base).toFixed(2)}x]` : '';
      return spread(pick(k, get), d) + ratio;
    }).join(' | ')} |`);
  }
  if (chromium) {
    console.log('goals (ratio to Chromium): conversation rendered <= 1.5x; key → next frame (median) <= 1.0x;'
      + ' worst frame gap <= 1.2x; PSS when rendered < 1.0x');
  }
} finally {
  await world.close();
}
