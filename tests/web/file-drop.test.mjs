// The page script that hands files dropped from the desktop to a service page
// (shell/backends/gtk/file_drop.js): what the page's own handlers at the
// drop point receive, as the shell calls it after reading the files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHarness, serviceOrigin, repoRoot } from './harness.mjs';

const script = readFileSync(join(repoRoot, 'shell/backends/gtk/file_drop.js'), 'utf8');

let harness;
let page;
before(async () => {
  harness = await startHarness();
  page = await harness.newPage({ bridge: false });
  await page.goto(`${serviceOrigin}/chat`);
  await page.waitForLoadState('load');
  // Four drop points: one that takes drops, one that does not, and a file
  // field for one file and one for several. What they receive is logged.
  await page.evaluate(() => {
    document.body.innerHTML = `
      <div id="takes" style="position:fixed;left:0;top:0;width:200px;height:100px"></div>
      <div id="leaves" style="position:fixed;left:0;top:100px;width:200px;height:100px"></div>
      <input id="one" type="file" style="position:fixed;left:0;top:200px;width:200px;height:50px">
      <input id="several" type="file" multiple style="position:fixed;left:0;top:260px;width:200px;height:50px">`;
    window.log = [];
    const files = (list) => Promise.all(Array.from(list, async (f) => ({ name: f.name, size: f.size, type: f.type, text: await f.text() })));
    for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) {
      document.addEventListener(type, (event) => {
        if (type === 'dragover' && event.target.id === 'takes') event.preventDefault();
        window.log.push(files(event.dataTransfer.files).then((f) => ({ type, target: event.target.id, files: f, types: Array.from(event.dataTransfer.types) })));
      });
    }
    for (const id of ['one', 'several']) {
      document.getElementById(id).addEventListener('change', (event) => {
        window.log.push(files(event.target.files).then((f) => ({ type: 'change', target: id, files: f })));
      });
    }
  });
});
after(async () => { await harness?.close(); });

const notes = { name: 'notes for the trip.txt', type: 'text/plain', text: 'pack light\n' };
const photo = { name: 'Straße.png', type: 'image/png', text: '\u0000\u0001' };

// Calls the script as the shell does and returns its answer and the log.
async function drop(files, [x, y], pageUrl = `${serviceOrigin}/chat`) {
  const args = [
    files.length,
    Object.fromEntries(files.map((f, i) => [i, f.name])),
    Object.fromEntries(files.map((f, i) => [i, f.type])),
    Object.fromEntries(files.map((f, i) => [i, Buffer.from(f.text, 'latin1').toString('base64')])),
    x, y, pageUrl,
  ];
  return page.evaluate(async (call) => {
    window.log = [];
    const answer = (0, eval)(call);
    return { answer, log: await Promise.all(window.log) };
  }, `${script}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
}

const summary = (log) => log.map((e) => `${e.type}@${e.target}:${e.files.map((f) => f.name).join('+')}`);
const asDropped = (files) => files.map((f) => ({ name: f.name, size: f.text.length, type: f.type, text: f.text }));

test('the page\'s handlers at the drop point get the files, as in a browser', async () => {
  const { answer, log } = await drop([notes, photo], [100, 50]);
  assert.equal(answer, 'dropped');
  assert.deepEqual(summary(log), ['dragenter@takes:notes for the trip.txt+Straße.png',
    'dragover@takes:notes for the trip.txt+Straße.png', 'drop@takes:notes for the trip.txt+Straße.png']);
  const dropped = log.at(-1);
  assert.deepEqual(dropped.files, asDropped([notes, photo]));
  assert.deepEqual(dropped.types, ['Files']);
});

test('where the page takes no drop, and where there is no page, nothing is dropped', async () => {
  const refused = await drop([notes], [100, 150]);
  assert.equal(refused.answer, 'refused');
  assert.deepEqual(summary(refused.log), ['dragenter@leaves:notes for the trip.txt',
    'dragover@leaves:notes for the trip.txt', 'dragleave@leaves:notes for the trip.txt']);
  const outside = await drop([notes], [5000, 5000]);
  assert.deepEqual(outside, { answer: 'nowhere', log: [] });
});

test('a file field at the drop point gets the files as the engine would set them', async () => {
  const one = await drop([notes, photo], [100, 225]);
  assert.equal(one.answer, 'chosen');
  assert.deepEqual(one.log.at(-1), { type: 'change', target: 'one', files: asDropped([notes]) });
  const several = await drop([notes, photo], [100, 285]);
  assert.equal(several.answer, 'chosen');
  assert.deepEqual(several.log.at(-1), { type: 'change', target: 'several', files: asDropped([notes, photo]) });
});

test('a document of another origin than the page the files were dropped on gets nothing', async () => {
  const { answer, log } = await drop([notes], [100, 50], 'https://other.test/chat');
  assert.deepEqual({ answer, log }, { answer: 'replaced', log: [] });
});
