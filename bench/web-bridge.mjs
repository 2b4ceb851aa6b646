// Document-start cost of the desktop bridge on the fake chat page in Chromium:
// the time from the start of the injection script to the end of its
// synchronous document-start part, median of 50 loads, and whether the style
// element was in place before the first paint of each load.
//
//   cmake --build build/release --target injection_script
//   BRIVANE_BUILD_DIR=build/release node bench/web-bridge.mjs [loads]
import { loadavg } from 'node:os';
import { startHarness, serviceOrigin } from '../tests/web/harness.mjs';

const loads = Number(process.argv[2] || 50);
const harness = await startHarness();
try {
  const context = await harness.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript({ content: 'window.__benchStart = performance.now();' });
  await page.addInitScript({ content: harness.injection });
  await page.addInitScript({
    content: `window.__benchEnd = performance.now();
      window.__benchStyleAt = document.getElementById('brivane-desktop-style') ? window.__benchEnd : null;
      if (window.__benchStyleAt === null) {
        new MutationObserver(function (records, observer) {
          if (document.getElementById('brivane-desktop-style')) {
            window.__benchStyleAt = performance.now();
            observer.disconnect();
          }
        }).observe(document, { childList: true, subtree: true });
      }`,
  });

  const costs = [];
  let styledBeforePaint = 0;
  for (let i = 0; i < loads; i++) {
    // The launcher's destination: the address needs no rewriting.
    await page.goto(`${serviceOrigin}/chat?app=desktop`);
    await page.waitForFunction(() => performance.getEntriesByType('paint').length > 0);
    const sample = await page.evaluate(() => ({
      cost: window.__benchEnd - window.__benchStart,
      styleAt: window.__benchStyleAt,
      firstPaint: performance.getEntriesByType('paint')[0].startTime,
    }));
    costs.push(sample.cost);
    if (sample.styleAt !== null && sample.styleAt <= sample.firstPaint) styledBeforePaint++;
  }
  costs.sort((a, b) => a - b);
  const at = (q) => costs[Math.min(costs.length - 1, Math.floor(q * costs.length))];
  const cssBytes = harness.injection.indexOf(';\n') - 'window.__BRIVANE_DESKTOP_CSS__ = '.length;
  console.log(`injection script: ${harness.injection.length} bytes (style sheet literal ${cssBytes} bytes)`);
  console.log(`bridge document-start cost over ${loads} loads: median ${at(0.5).toFixed(3)} ms, ` +
    `p90 ${at(0.9).toFixed(3)} ms, min ${costs[0].toFixed(3)} ms, max ${costs[costs.length - 1].toFixed(3)} ms (goal < 2 ms)`);
  console.log(`machine load average while measuring: ${loadavg()[0].toFixed(1)} (timings are noisy when it exceeds the core count)`);
  console.log(`style element in place before first paint: ${styledBeforePaint}/${loads} loads`);
  await context.close();
} finally {
  await harness.close();
}
