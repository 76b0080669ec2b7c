// Checks hdfe-optimize report pages in headless Chromium. Arguments: the
// folder for screenshots, then pages, each as NAME=PAGE.html, with the
// search's history written beside it (PAGE.csv, the same name). Every page
// must load without a console error or a network request and every plot must
// draw each series it declares; the progress plot must hold a dot for every
// evaluation with the figure, split as the history splits feasible and
// infeasible; a Pareto page's front must be the table's, every point feasible.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const require = createRequire(path.join(process.argv[2], 'node_modules', 'x.js'));
const { chromium } = require('playwright-core');

// The history (RFC 4180; no quoted line ends in these searches).
function readTable(file) {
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

const mayBeEmpty = new Set(['infeasible']);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
let failures = 0;
const fail = (page, text) => { failures++; console.error(`FAIL ${page}: ${text}`); };

for (const argument of process.argv.slice(3)) {
  const [name, file] = argument.split('=');
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => { if (!r.url().startsWith('file:')) errors.push(`network request ${r.url()}`); });
  await page.goto('file://' + file, { waitUntil: 'load' });

  const series = await page.$$eval('svg.plot [data-series]', (els) => els.map((el) => {
    const plot = el.closest('svg.plot').dataset.plot;
    const drawn = el.tagName === 'polyline'
      ? el.getAttribute('points').trim().split(/\s+/).filter(Boolean).length
      : (el.getAttribute('d') || '').match(/M/g)?.length ?? 0;
    return { plot, series: el.dataset.series, declared: Number(el.dataset.points), drawn };
  }));
  const plots = await page.$$eval('svg.plot', (els) => els.map((e) => e.dataset.plot));
  for (const s of series) {
    const key = `${s.plot}/${s.series}`;
    if (s.drawn !== s.declared) fail(name, `${key}: ${s.drawn} points drawn, ${s.declared} declared`);
    if (s.drawn === 0 && !mayBeEmpty.has(s.series)) fail(name, `${key} is empty`);
  }
  for (const p of plots) {
    if (!series.some((s) => s.plot === p && s.drawn > 0)) fail(name, `plot ${p} draws nothing`);
  }

  const rows = readTable(file.replace(/\.html$/, '.csv'));
  const pareto = plots.includes('front');
  const count = (plot, kind) => (series.find((s) => s.plot === plot && s.series === kind) || { drawn: 0 }).drawn;
  const complete = rows.filter((r) => r.status === 'complete');
  const feasible = rows.filter((r) => r.feasible === 'yes');
  if (!plots.includes('progress')) fail(name, 'plot progress missing');
  if (count('progress', 'feasible') + count('progress', 'infeasible') !== complete.length) {
    fail(name, `progress: ${count('progress', 'feasible') + count('progress', 'infeasible')} dots for ${complete.length} complete evaluations`);
  }
  if (count('progress', 'feasible') !== feasible.length) {
    fail(name, `progress: ${count('progress', 'feasible')} feasible dots, the history has ${feasible.length}`);
  }
  if (pareto) {
    const front = await page.$$eval('table.front tr td:first-child', (els) => els.map((e) => e.textContent));
    if (front.length < 2 || count('front', 'Pareto front') !== front.length) {
      fail(name, `front: ${count('front', 'Pareto front')} points drawn, ${front.length} in the table`);
    }
    for (const evaluation of front) {
      const row = rows.find((r) => r.name === evaluation);
      if (!row || row.feasible !== 'yes') fail(name, `front point ${evaluation} is not feasible in the history`);
    }
  } else {
    const keys = Object.keys(rows[0]).slice(1, Object.keys(rows[0]).indexOf('urban_km_per_l'));
    for (const key of keys) if (!plots.includes(`free-${key}`)) fail(name, `plot free-${key} missing`);
  }
  for (const e of errors) fail(name, `console: ${e}`);
  const size = fs.statSync(file).size;
  await page.screenshot({ path: path.join(process.argv[2], `${name}.png`), fullPage: true });
  // The README's picture: from the page's top to the end of the progress plot.
  const bottom = await page.$eval('svg.plot[data-plot="progress"]',
    (e) => e.getBoundingClientRect().bottom + window.scrollY + 10);
  await page.screenshot({ path: path.join(process.argv[2], `${name}-top.png`), fullPage: true,
    clip: { x: 0, y: 0, width: 1280, height: bottom } });
  console.log(`ok ${name}: ${series.length} series in ${plots.length} plots, ${(size / 1024).toFixed(0)} kB`);
  await page.close();
}
await browser.close();
if (failures > 0) { console.error(`${failures} failure(s)`); process.exit(1); }
