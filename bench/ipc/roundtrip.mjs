// Round trip of one page call through the real program: a service page calls
// __SHELL_INTERNALS__.invoke 1,000 times, one after the other, and times each
// call from invoke to its settled promise. The call is refused by the
// permissions, so the shell does its whole road (key, classification,
// permission lookup, reply) and nothing else. Prints median and p99.
// Run through run.sh (it needs the whole-program sandbox).
import { join } from 'node:path';
import { World, repoRoot } from '../../tests/e2e/harness.mjs';

const count = Number(process.argv[2] || 1000);
const world = await World.start({
  name: 'bench-ipc',
  mounts: [`/e2e-cmds=${join(repoRoot, 'tests/e2e/commands-fixtures')}`],
  redirects: [`/chat=/e2e-cmds/calls.html?do=bench&n=${count}`],
});
try {
  world.startProgram();
  const { body } = await world.waitForReport('the timings', (r) => r.body.event === 'bench', 180000);
  const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
    return `median ${at(0.5).toFixed(3)} ms, p99 ${at(0.99).toFixed(3)} ms, max ${sorted.at(-1).toFixed(3)} ms`;
  };
  // The page's clock has whole-millisecond ticks: single calls read 0 or 1 ms
  // when faster than a tick, so the batches of ten and the mean say more.
  console.log(`ipc round trip, ${body.times.length} single calls: ${stats(body.times)}`);
  console.log(`ipc round trip, ${body.batches.length} batches of 10 (per call): ${stats(body.batches)}`);
  console.log(`ipc round trip, mean over ${body.times.length} calls: ${(body.total / body.times.length).toFixed(3)} ms`);
} finally {
  await world.close();
}
