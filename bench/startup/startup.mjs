// Start-up of the program beside a bare WebKitGTK window showing the same
// launcher page from the same kind of custom-scheme origin. Runs inside the
// whole-program sandbox (see run.sh); prints, for each start:
//   - time from exec to the launcher's connectivity probe reaching the fake
//     service: the same outside signal for both programs (the launcher sends
//     it as soon as its script runs on load), taken by the service's request log;
//   - PSS of the process and all its descendants (the engine's web and
//     network processes, the sandbox helpers) 3 s after exec.
// then the medians and the two ratios (program / bare).
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { World, repoRoot, programPath, waitFor } from '../../tests/e2e/harness.mjs';

const runs = Number(process.env.BRIVANE_BENCH_RUNS || 5);
const barePath = join(repoRoot, 'build/release/bench/startup/bench_bare_window');
const launcher = join(repoRoot, 'src/index.html');

function descendants(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(fields[1]));
    } catch { /* gone meanwhile */ }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) {
    for (const [pid, ppid] of parent) if (ppid === out[i]) out.push(pid);
  }
  return out;
}

function pssKiB(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (m) total += Number(m[1]);
    } catch { /* gone or a kernel thread */ }
  }
  return total;
}

async function measure(world, kind) {
  const profile = join(world.dir, `${kind}-${Date.now()}`);
  const env = { XDG_DATA_HOME: join(profile, 'data'), XDG_CACHE_HOME: join(profile, 'cache') };
  const seenBefore = world.requests().length;
  const start = Date.now();
  const child = kind === 'program'
    ? world.startProgram({ env })
    : world.startProgram({ command: barePath, args: [launcher], env });
  const probe = await waitFor(`the launcher probe of the ${kind}`, () => world.requests()
    .slice(seenBefore).find((r) => r.path.includes('desktop_probe=')), { timeoutMs: 30000, intervalMs: 20 });
  await sleep(Math.max(0, start + 3000 - Date.now()));
  const pss = pssKiB(descendants(child.pid));
  const windowId = await world.waitForWindow(kind === 'program' ? 'Brivane' : 'Bare');
  world.requestClose(windowId);
  await Promise.race([child.exited, sleep(5000)]);
  if (child.exitCode === null) { child.kill('SIGKILL'); await child.exited; }
  // The bare window also says when its page finished loading, which shows
  // how close the probe signal sits to the load.
  const loaded = child.stdoutText.match(/load-finished (\d+)/);
  return { ms: probe.time - start, loadedMs: loaded ? Number(loaded[1]) - start : null, pssMiB: pss / 1024 };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const world = await World.start({ name: 'bench' });
try {
  const results = { program: [], bare: [] };
  // One unmeasured start of each warms the file cache for both alike.
  await measure(world, 'bare');
  await measure(world, 'program');
  for (let i = 0; i < runs; i++) {
    const order = i % 2 ? ['program', 'bare'] : ['bare', 'program'];
    for (const kind of order) {
      const r = await measure(world, kind);
      results[kind].push(r);
      const loaded = r.loadedMs === null ? '' : `   (load finished at ${r.loadedMs} ms)`;
      console.log(`run ${i + 1} ${kind.padEnd(7)} probe at ${String(r.ms).padStart(5)} ms   PSS ${r.pssMiB.toFixed(1)} MiB${loaded}`);
    }
  }
  const t = { program: median(results.program.map((r) => r.ms)), bare: median(results.bare.map((r) => r.ms)) };
  const m = { program: median(results.program.map((r) => r.pssMiB)), bare: median(results.bare.map((r) => r.pssMiB)) };
  console.log(`median program ${t.program} ms ${m.program.toFixed(1)} MiB; bare ${t.bare} ms ${m.bare.toFixed(1)} MiB`);
  console.log(`time ratio ${(t.program / t.bare).toFixed(3)} (goal <= 1.15)`);
  console.log(`memory ratio ${(m.program / m.bare).toFixed(3)} (goal <= 1.10)`);
} finally {
  await world.close();
}
