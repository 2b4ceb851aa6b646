// What the whole-program benches share about the browsers they compare: how
// each kind is started on the fake service's chat page, with a profile of its
// own, and how a start is closed. Used inside the sandbox (see
// tests/e2e/sandbox.sh), where the fake service holds chat.brivane.ai.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { repoRoot } from '../tests/e2e/harness.mjs';

export const tools = join(repoRoot, 'build/release/bench/startup');
export const chatUrl = 'https://chat.brivane.ai/chat?app=desktop';

// A new profile folder under the world's for one start, and the environment
// that points the program and the bare window at it.
export function freshProfile(world, kind) {
  const profile = join(world.dir, `${kind}-${Date.now()}`);
  return { profile, env: { XDG_DATA_HOME: join(profile, 'data'), XDG_CACHE_HOME: join(profile, 'cache'),
    XDG_CONFIG_HOME: join(profile, 'config') } };
}

// The command that starts `kind` ('bare' or 'chromium'; anything else is the
// program, started by the world as it is) with its profile in `profile`.
export function startCommand(kind, profile) {
  if (kind === 'bare') return { command: join(tools, 'bench_bare_window'), args: [chatUrl] };
  if (kind !== 'chromium') return {};
  // Chromium keeps its own certificate store: it is told to trust the fake
  // service's key (and only that key) rather than to skip the check. As root
  // it runs only without its sandbox.
  const spki = execFileSync('sh', ['-c', 'openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform der'
    + ' | openssl dgst -sha256 -binary | base64', 'sh', process.env.BRIVANE_E2E_CERT], { encoding: 'utf8' }).trim();
  return {
    command: 'chromium',
    args: [`--app=${chatUrl}`, `--user-data-dir=${join(profile, 'chromium')}`, '--no-first-run',
      '--no-default-browser-check', '--password-store=basic', '--no-sandbox', '--window-position=0,0',
      '--window-size=1220,820', `--ignore-certificate-errors-spki-list=${spki}`],
  };
}

// Closes a start: the program and the bare window get the close request a
// window manager sends to the window titled `title`; Chromium is told to
// end. Whatever is left of it, and the processes in `left`, are killed.
export async function closeStart(world, kind, child, title, left) {
  try {
    if (kind === 'chromium') child.kill('SIGTERM');
    else world.requestClose(await world.waitForWindow(title, 5000));
  } catch { child.kill('SIGTERM'); }
  await Promise.race([child.exited, sleep(5000)]);
  if (child.exitCode === null && child.signalCode === null) { child.kill('SIGKILL'); await child.exited; }
  for (const pid of left) { try { process.kill(pid, 'SIGKILL'); } catch { /* ended with its parent */ } }
}
