// Start-up of the program beside a bare WebKitGTK window and Chromium's app
// window, all three opening the fake service's chat page over TLS in the same
// private world (see run.sh). The program shows its launcher first, as a
// person sees it; the other two load the chat page directly. For each start:
//   - first request: exec to the first request the fake service logs (the
//     program's launcher probe; the chat page itself for the other two);
//   - chat page: exec to the service's log of the chat page's request;
//   - loaded: exec to the chat page's own report of its load event;
//   - on screen: exec to the first frame in which the X server shows the chat
//     page (a colour of its own in the root window, polled through shared
//     memory by screen_watch), and its distance from the load event;
//   - PSS and process count of the whole process tree 6 s after exec, from
//     /proc/*/smaps_rollup (on a loaded machine a start may not have its
//     chat page by then: it is taken 1 s after the page's load event at the
//     latest, and such starts are marked "late").
// Then medians and min–max over the rounds, and the ratios to the bare window
// and to Chromium. Figures are printed, never asserted.
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { World, waitFor } from '../../tests/e2e/harness.mjs';
import { closeStart, freshProfile, startCommand, tools } from '../kinds.mjs';

const runs = Number(process.env.BRIVANE_BENCH_RUNS || 6);
const detail = process.env.BRIVANE_BENCH_DETAIL === '1';
// A colour the chat page shows in solid blocks and nothing before it does:
// the site's accent (New chat button, avatar), or in the program, whose
// desktop presentation restyles the page, its dark sidebar.
const marker = { program: '1a1a18', bare: '6c4ee3', chromium: '6c4ee3' };
const markerSamples = 20;
const memoryAtMs = 6000;
const watchMs = 12000;          // the chat page may reach the screen late
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

function procStat(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { ppid: Number(fields[1]), startTicks: Number(fields[19]) };
}

function tree(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try { parent.set(Number(name), procStat(name).ppid); } catch { /* gone meanwhile */ }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) {
    for (const [pid, ppid] of parent) if (ppid === out[i]) out.push(pid);
  }
  return out;
}

// Each process of the tree: its name, PSS and start relative to the root's.
function processes(root) {
  let rootStart;
  try { rootStart = procStat(root).startTicks; } catch { return []; }
  const out = [];
  for (const pid of tree(root)) {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      const argv = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
      const type = argv.find((a) => a.startsWith('--type='));
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim() + (type ? ` ${type.slice(7)}` : '');
      const startedMs = ((procStat(pid).startTicks - rootStart) * 1000) / ticksPerSecond;
      out.push({ pid, name, pssKiB: m ? Number(m[1]) : 0, startedMs });
    } catch { /* gone meanwhile */ }
  }
  return out;
}

// Which processes of the tree live when: sampled every 50 ms while a start is
// measured (detail only; the sampling costs a little time of its own).
function sampleLifetimes(root, until) {
  const seen = new Map();
  const timer = setInterval(() => {
    const now = Date.now();
    for (const pid of tree(root)) {
      let entry = seen.get(pid);
      if (!entry) seen.set(pid, entry = { pid, name: '?', first: now, last: now });
      entry.last = now;
      // Read again each time: a sandboxed process is its launcher until it execs.
      try { entry.name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { /* gone */ }
    }
    if (now > until) clearInterval(timer);
  }, 50);
  return () => { clearInterval(timer); return [...seen.values()]; };
}

function watchScreen(world, kind) {
  const child = spawn(join(tools, 'bench_screen_watch'), [String(watchMs), '20', marker[kind]],
    { env: world.env(), stdio: ['ignore', 'pipe', 'inherit'] });
  let text = '';
  child.stdout.on('data', (c) => { text += c; });
  const done = new Promise((resolve) => child.once('exit', () => resolve(text.split('\n')
    .filter((l) => l.startsWith('frame '))
    .map((l) => { const [, ms, same, marked] = l.split(' '); return { ms: Number(ms), same: Number(same), marked: Number(marked) }; }))));
  return { child, done };
}

async function measure(world, kind) {
  const { profile, env } = freshProfile(world, kind);
  const seenRequests = world.requests().length;
  const seenReports = world.reports().length;
  const screen = watchScreen(world, kind);
  await sleep(100);  // the watcher has the display before the start
  const start = Date.now();
  const child = world.startProgram({ ...startCommand(kind, profile), env });
  const lifetimes = detail ? sampleLifetimes(child.pid, start + watchMs) : () => [];
  const chat = await waitFor(`the chat page request of the ${kind}`, () => world.requests()
    .slice(seenRequests).find((r) => r.method === 'GET' && r.path.startsWith('/chat')), { timeoutMs: 30000, intervalMs: 20 });
  await sleep(Math.max(0, start + memoryAtMs - Date.now()));
  const loadReport = () => world.reports().slice(seenReports)
    .find((r) => r.body?.kind === 'loaded' && r.body?.page === '/chat');
  let late = false;
  if (!loadReport()) {
    late = true;
    await waitFor(`the chat page of the ${kind} to load`, loadReport, { timeoutMs: 30000, intervalMs: 20 });
    await sleep(1000);
  }
  const memoryMs = Date.now() - start;
  const procs = processes(child.pid);
  const frames = await screen.done;
  const lives = lifetimes();
  const requests = world.requests().slice(seenRequests);
  const loaded = loadReport();

  await closeStart(world, kind, child, kind === 'program' ? 'Brivane' : 'Bare', procs.map((p) => p.pid));

  const seen = frames.find((f) => f.marked >= markerSamples);
  const settled = frames.length && frames[frames.length - 1].marked >= markerSamples;
  const r = {
    firstMs: requests.length ? requests[0].time - start : null,
    chatMs: chat.time - start,
    loadedMs: loaded ? loaded.time - start : null,
    screenMs: seen && settled ? seen.ms - start : null,
    pssMiB: procs.reduce((sum, p) => sum + p.pssKiB, 0) / 1024,
    count: procs.length,
    late, memoryMs, procs, requests, frames, start, lives,
  };
  r.probeToChatMs = kind === 'program' ? r.chatMs - r.firstMs : null;
  r.loadToScreenMs = r.screenMs !== null && r.loadedMs !== null ? r.screenMs - r.loadedMs : null;
  return r;
}

function report(kind, round, r) {
  const ms = (v) => (v === null ? '    -' : String(Math.round(v)).padStart(5));
  console.log(`round ${round} ${kind.padEnd(8)} first request ${ms(r.firstMs)}  chat page ${ms(r.chatMs)}`
    + `  loaded ${ms(r.loadedMs)}  on screen ${ms(r.screenMs)} ms   PSS ${r.pssMiB.toFixed(1)} MiB in ${r.count} processes`
    + (r.late ? ` (late: taken at ${r.memoryMs} ms)` : ''));
  if (!detail) return;
  for (const p of [...r.procs].sort((a, b) => b.pssKiB - a.pssKiB)) {
    console.log(`    ${String(p.pid).padStart(7)} ${p.name.padEnd(28)} ${(p.pssKiB / 1024).toFixed(1).padStart(7)} MiB  started at ${Math.round(p.startedMs)} ms`);
  }
  for (const l of r.lives.filter((x) => !/bwrap|xdg-dbus/.test(x.name))) {
    console.log(`    ${l.name.padEnd(16)} ${String(l.pid).padStart(7)} seen ${l.first - r.start}–${l.last - r.start} ms`);
  }
  for (const q of r.requests) console.log(`    ${String(q.time - r.start).padStart(6)} ms  ${q.method} ${q.path.slice(0, 70)}`);
  let last = null;
  for (const f of r.frames) {
    const state = f.marked >= markerSamples ? 'chat page' : 'other';
    if (state !== last) console.log(`    ${String(f.ms - r.start).padStart(6)} ms  screen shows ${state} (${f.marked} marker samples, ${f.same} like the settled screen)`);
    last = state;
  }
}

const sorted = (xs) => xs.filter((x) => x !== null).sort((a, b) => a - b);
const median = (xs) => { const s = sorted(xs); return s.length ? s[Math.floor((s.length - 1) / 2)] : null; };
const spread = (xs, digits = 0) => {
  const s = sorted(xs);
  if (!s.length) return '-';
  const f = (v) => v.toFixed(digits);
  return `${f(median(xs))} (${f(s[0])}–${f(s[s.length - 1])})`;
};

const kinds = (process.env.BRIVANE_BENCH_KINDS || 'program,bare,chromium').split(',');
const world = await World.start({ name: 'bench' });
try {
  console.log(`load average before: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
  const results = Object.fromEntries(kinds.map((k) => [k, []]));
  // One unmeasured start of each warms the file cache for all alike.
  for (const kind of kinds) await measure(world, kind);
  for (let i = 0; i < runs; i++) {
    const order = [...kinds.slice(i % kinds.length), ...kinds.slice(0, i % kinds.length)];
    for (const kind of order) {
      const r = await measure(world, kind);
      results[kind].push(r);
      report(kind, i + 1, r);
    }
  }
  console.log(`load average after: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
  const columns = [
    ['first request (ms)', 'firstMs', 0], ['chat page requested (ms)', 'chatMs', 0],
    ['chat page loaded (ms)', 'loadedMs', 0], ['chat page on screen (ms)', 'screenMs', 0],
    ['on screen after load (ms)', 'loadToScreenMs', 0], ['PSS at 6 s (MiB)', 'pssMiB', 1], ['processes', 'count', 0],
  ];
  console.log(`\nmedian (min–max) over ${runs} rounds`);
  console.log(`| | ${kinds.join(' | ')} |`);
  console.log(`|---|${kinds.map(() => '---').join('|')}|`);
  for (const [label, key, digits] of columns) {
    console.log(`| ${label} | ${kinds.map((k) => spread(results[k].map((r) => r[key]), digits)).join(' | ')} |`);
  }
  if (results.program) {
    console.log(`| chat page requested after the probe (ms) | ${spread(results.program.map((r) => r.probeToChatMs))} |`);
  }
  const m = (kind, key) => (results[kind] ? median(results[kind].map((r) => r[key])) : null);
  const ratio = (a, b) => (a === null || b === null ? '-' : (a / b).toFixed(3));
  console.log(`\nprogram / bare: first request ${ratio(m('program', 'firstMs'), m('bare', 'firstMs'))}`
    + `, PSS ${ratio(m('program', 'pssMiB'), m('bare', 'pssMiB'))}`);
  console.log(`program / chromium: first request ${ratio(m('program', 'firstMs'), m('chromium', 'firstMs'))}`
    + `, PSS ${ratio(m('program', 'pssMiB'), m('chromium', 'pssMiB'))}`);
  console.log(`goals: PSS <= 0.85x bare and below Chromium; chat page requested <= 1000 ms after the probe`
    + ` (850 ms minimum + 150); on screen <= 300 ms after load; first request <= 1.05x bare`);
} finally {
  await world.close();
}
