// What the headless-Chromium checks of the tools' pages share: the browser
// (the system's Chromium driven by playwright-core from the tools folder
// scripts/browser-test.sh prepares), a page opened with every console error,
// page error and network request collected, the series each plot declares
// with the points it draws, the CSV tables written beside the pages, and the
// count of failures.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

export async function launchBrowser(toolsFolder) {
  const require = createRequire(path.join(path.resolve(toolsFolder), 'node_modules', 'x.js'));
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
}

// A screenshot of a page or of one element of it, taken only when asked for
// (HDFE_SCREENSHOTS=1): the pictures are for people to look at, and taking
// them costs about a third of the check's time.
export async function screenshot(target, options) {
  if (process.env.HDFE_SCREENSHOTS === '1') await target.screenshot(options);
}

// The page of `file`, loaded; `errors` fills with what went wrong on it.
export async function openPage(browser, file) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => { if (!r.url().startsWith('file:')) errors.push(`network request ${r.url()}`); });
  await page.goto('file://' + file, { waitUntil: 'load' });
  return { page, errors };
}

// Every series of every plot: its plot, name, the points it declares and the
// points (line vertices, markers or bars) it draws, and whether what it draws
// lies inside the plot's frame (its clip), or inside the picture where there
// is no frame.
export async function plotSeries(page) {
  return page.$$eval('svg.plot [data-series]', (els) => els.map((el) => {
    let drawn;
    if (el.tagName === 'polyline') drawn = el.getAttribute('points').trim().split(/\s+/).filter(Boolean).length;
    else if (el.tagName === 'path') drawn = ((el.getAttribute('d') || '').match(/M/g) || []).length;
    else drawn = el.querySelectorAll('rect.bar').length;
    const svg = el.closest('svg.plot');
    const clip = svg.querySelector('clipPath rect');
    const frame = clip ? { x: clip.x.baseVal.value, y: clip.y.baseVal.value, width: clip.width.baseVal.value,
      height: clip.height.baseVal.value } : svg.viewBox.baseVal;
    const b = el.getBBox();
    const visible = b.x >= frame.x - 1 && b.y >= frame.y - 1 && b.x + b.width <= frame.x + frame.width + 1 &&
      b.y + b.height <= frame.y + frame.height + 1;
    return { plot: svg.dataset.plot, series: el.dataset.series, declared: Number(el.dataset.points), drawn,
      visible };
  }));
}

// The checks every page of many variants passes: each series draws the
// points it declares, none is empty unless its name is in `mayBeEmpty`, every
// plot draws something, and with `inFrame` nothing is drawn outside its frame.
export function checkPlots(name, series, plots, fail, { mayBeEmpty = new Set(), inFrame = false } = {}) {
  for (const s of series) {
    const key = `${s.plot}/${s.series}`;
    if (s.drawn !== s.declared) fail(name, `${key}: ${s.drawn} points drawn, ${s.declared} declared`);
    if (s.drawn === 0 && !mayBeEmpty.has(s.series)) fail(name, `${key} is empty`);
    if (inFrame && s.drawn > 0 && !s.visible) fail(name, `${key} is drawn outside its frame`);
  }
  for (const p of plots) {
    if (!series.some((s) => s.plot === p && s.drawn > 0)) fail(name, `plot ${p} draws nothing`);
  }
}

// No number a reader sees has more digits than any figure's own: the exact
// doubles (up to 17 digits) stay in the tables written beside the page and in
// the hover titles. A number of more than ten significant digits fails.
export async function checkDigits(page, name, fail) {
  const text = await page.$eval('body', (b) => b.innerText);
  for (const number of text.match(/\d[\d.]*\d/g) || []) {
    const digits = number.replace('.', '').replace(/^0+/, '');
    if (digits.length > 10) fail(name, `the page shows ${number}`);
  }
}

export async function plotNames(page) {
  return page.$$eval('svg.plot', (els) => els.map((e) => e.dataset.plot));
}

// A CSV table (RFC 4180; no quoted line ends in the tables checked), one
// object per row keyed by the header.
export function readTable(file) {
  const split = (line) => {
    const cells = [];
    let cell = '', quoted = false;
    for (let i = 0; i < line.length; i++) {
      const c = line[i];
      if (quoted) {
        if (c === '"' && line[i + 1] === '"') { cell += '"'; i++; } else if (c === '"') quoted = false; else cell += c;
      } else if (c === '"') quoted = true;
      else if (c === ',') { cells.push(cell); cell = ''; } else cell += c;
    }
    cells.push(cell);
    return cells;
  };
  const [header, ...rows] = fs.readFileSync(file, 'utf8').trim().split(/\r?\n/).map(split);
  return rows.map((r) => Object.fromEntries(r.map((v, i) => [header[i], v])));
}

// The checks of the pages of many variants written with their table beside
// them (hdfe-study, hdfe-optimize), given as NAME=PAGE.html with PAGE.csv
// beside each: every page loads without a console error or a network
// request, every plot draws each series it declares (none empty but the
// infeasible), inside its frame, and no number shows more digits than its
// figure's own; then checkPage({ name, file, page, series, plots, rows })
// checks what its kind of page shows.
export async function checkTablePages(browser, fail, pages, checkPage) {
  for (const argument of pages) {
    const [name, file] = argument.split('=');
    const { page, errors } = await openPage(browser, file);
    const series = await plotSeries(page);
    const plots = await plotNames(page);
    checkPlots(name, series, plots, fail, { mayBeEmpty: new Set(['infeasible']), inFrame: true });
    await checkDigits(page, name, fail);
    const rows = readTable(file.replace(/\.html$/, '.csv'));
    await checkPage({ name, file, page, series, plots, rows });
    for (const e of errors) fail(name, `console: ${e}`);
    const size = fs.statSync(file).size;
    console.log(`ok ${name}: ${series.length} series in ${plots.length} plots, ${(size / 1024).toFixed(0)} kB`);
    await page.close();
  }
}

// fail(page, text) reports one failure; finish() ends the check with exit
// status 1 when there was any.
export function failures() {
  let count = 0;
  return {
    fail: (page, text) => { count++; console.error(`FAIL ${page}: ${text}`); },
    finish: () => { if (count > 0) { console.error(`${count} failure(s)`); process.exit(1); } },
  };
}
