// The checks of hdfe-report's what-if pages (tests/browser/browser_test.mjs runs
// them): pages given as FOLDER=PAGE.html, each of the vehicle whose spec.txt
// is in FOLDER. Every page must load without a console error or a network
// request; its evaluation must give the very doubles hdfe-study gives for
// the same changes (the base vehicle and random variants of several keys at
// once, categories included, whose rows hdfe-study evaluates in FOLDER); a
// slider move must update the figures, the plots and the page's address,
// the address must bring the variant back, and the suggested command must
// run as printed and give the figure shown. Prints the page's size, its load
// time and the time of one re-evaluation (measured, never asserted).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  checkPlots, openPage, plotNames, plotSeries, readTable, screenshot,
} from './browser_pages.mjs';

// A fixed sequence of numbers in [0, 1) (mulberry32), the same every run.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const CATEGORIES = ['TT1', 'TT2', 'T1', 'T2', 'T3', 'T4', 'T5', 'T6', 'T7', 'T8', 'T9', 'T10', 'T11',
  'BR1', 'BR2', 'BR3', 'BR4', 'BR5', 'B1', 'B2', 'B3', 'B4', 'B5', 'B6', 'B7'];

// Two groups of variants, each changing every key of its group: one of
// keys that change what the gear schedule rule chooses (the study makes the
// schedules), categories and gear ratios among them, and one of keys that
// do not (the study takes the specification's schedule files), so each
// group is one hdfe-study table with the page's own choice of schedules.
function variantGroups(base, seed, rows) {
  const draw = random(seed);
  const near = (text, share, decimals) => (Number(text) * (1 - share + 2 * share * draw())).toFixed(decimals);
  const category = () => CATEGORIES[Math.floor(draw() * CATEGORIES.length)];
  const ratios = (text) => text.split(' ').map((r) => near(r, 0.08, 3)).join(' ');
  const made = [];
  const files = [];
  for (let i = 0; i < rows; i++) {
    made.push({ final_ratio: near(base.final_ratio, 0.25, 3), tire_radius: near(base.tire_radius, 0.1, 3),
      category: category(), air_coefficient: near(base.air_coefficient, 0.2, 4),
      rolling_addend: near(base.rolling_addend, 0.4, 5), main_ratios: ratios(base.main_ratios) });
    files.push({ fuel_map_scale: near('1', 0.1, 3), kf1: near('1', 0.05, 3), kf2: near('1', 0.05, 3),
      idle_stop: String(Math.floor(draw() * 2)) });
  }
  return [made, files];
}

function csvCell(text) { return /[",\s]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text; }

// hdfe-study's table of `variants` (objects of the same keys), run in `folder`.
function studyTable(build, folder, variants, name) {
  const keys = Object.keys(variants[0]);
  const input = path.join(folder, name + '.variants.csv');
  fs.writeFileSync(input, [keys.join(','), ...variants.map((v) => keys.map((k) => csvCell(v[k])).join(','))].join('\n') + '\n');
  const output = path.join(folder, name + '.study.csv');
  execFileSync(path.join(build, 'hdfe-study'), ['spec.txt', '--variants', input, '-o', output, '--jobs', '1'],
    { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  return readTable(output);
}

// The page's answer against the study's row, column by column, bit for bit.
function compare(fail, name, answer, row) {
  const values = Object.assign({}, answer.figures, answer.limits);
  for (const [column, value] of Object.entries(values)) {
    const cell = row[column];
    // The table writes an infinity as inf.
    const expected = cell === '' || cell === undefined ? null
      : cell === 'inf' ? Infinity : cell === '-inf' ? -Infinity : Number(cell);
    if (!Object.is(value, expected)) fail(name, `${column}: the page gives ${value}, hdfe-study ${cell}`);
  }
  const stopped = row.status === 'stopped';
  if (stopped !== (answer.stop !== null)) fail(name, `the page says ${answer.stop ? 'stopped' : 'complete'}, hdfe-study ${row.status}`);
  if (stopped && answer.stop && answer.stop.message !== row.message) {
    fail(name, `stop message: the page says "${answer.stop.message}", hdfe-study "${row.message}"`);
  }
  return stopped;
}

async function checkAgainstStudy(page, fail, name, build, folder, seed) {
  const base = await page.evaluate(() => window.hdfe.ready.then(() => window.hdfe.baseValues()));
  // The base vehicle: a table row that sets kf1 to its own value changes no
  // value, and takes the specification's schedules as the page's base does.
  const [baseRow] = studyTable(build, folder, [{ kf1: base.kf1 }], 'whatif-base');
  compare(fail, name + ' (base)', await page.evaluate(() => window.hdfe.evaluate({})), baseRow);
  let count = 0;
  let stopped = 0;
  for (const [g, variants] of variantGroups(base, seed, 10).entries()) {
    const rows = studyTable(build, folder, variants, `whatif-group${g}`);
    const answers = await page.evaluate((vs) => Promise.all(vs.map((v) => window.hdfe.evaluate(v))), variants);
    const wanted = g === 0 ? 'made' : 'files';
    if (answers.some((a) => a.schedules !== wanted)) fail(name, `group ${g}: schedules not ${wanted}`);
    for (let i = 0; i < variants.length; i++) {
      if (compare(fail, `${name} (${JSON.stringify(variants[i])})`, answers[i], rows[i])) stopped++;
      count++;
    }
  }
  return { count, stopped };
}

// A slider move: figures, plots and the address follow; the address brings
// the variant back; the printed command runs and gives the shown AVERAGE.
async function checkSliderMove(browser, page, fail, name, build, folder, file) {
  const before = await page.$eval('[data-figure=average_km_per_l]', (e) => e.dataset.value);
  const plotBefore = await page.$eval('svg[data-plot=urban-engine-speed] [data-series=variant]', (e) => e.getAttribute('points'));
  const evaluations = await page.evaluate(() => window.hdfe.evaluations);
  const slider = page.locator('input[name=final_ratio]');
  const min = Number(await slider.getAttribute('min'));
  await slider.fill(String(min));
  await page.waitForFunction((n) => window.hdfe.evaluations > n, evaluations);
  const after = await page.$eval('[data-figure=average_km_per_l]', (e) => e.dataset.value);
  const plotAfter = await page.$eval('svg[data-plot=urban-engine-speed] [data-series=variant]', (e) => e.getAttribute('points'));
  if (after === before) fail(name, `AVERAGE stays ${before} when final_ratio moves to ${min}`);
  if (plotAfter === plotBefore) fail(name, 'the URBAN engine speed plot stays the same when final_ratio moves');
  const address = page.url();
  if (!address.includes('#final_ratio=')) fail(name, `the address ${address} does not carry the variant`);

  const again = await openPage(browser, file + address.slice(address.indexOf('#')));
  await again.page.evaluate(() => window.hdfe.ready);
  const back = await again.page.$eval('[data-figure=average_km_per_l]', (e) => e.dataset.value);
  if (back !== after) fail(name, `the address brings back AVERAGE ${back}, not ${after}`);
  for (const e of again.errors) fail(name, e);
  await again.page.close();

  // The command as printed: hdfe-study SPEC --vary KEY=VALUE ...
  const command = (await page.$eval('#commands', (e) => e.textContent)).split('\n')[0];
  const words = command.split(' ');
  if (words[0] !== 'hdfe-study' || words.some((w) => /['"]/.test(w))) fail(name, `unexpected command: ${command}`);
  const output = path.join(folder, 'whatif-command.csv');
  execFileSync(path.join(build, words[0]), [...words.slice(1), '-o', output], { cwd: folder, stdio: 'ignore' });
  const [row] = readTable(output);
  if (row.average_km_per_l !== after) fail(name, `the printed command gives AVERAGE ${row.average_km_per_l}, the page ${after}`);
}

export async function checkWhatIfPages(browser, fail, tools, pages, build) {
  for (const [index, argument] of pages.entries()) {
    const [folder, file] = argument.split('=');
    const name = path.basename(folder) + ' what-if';
    const { page, errors } = await openPage(browser, file);
    await page.evaluate(() => window.hdfe.ready);
    const series = await plotSeries(page);
    checkPlots(name, series, await plotNames(page), fail, { inFrame: true });

    const { count, stopped } = await checkAgainstStudy(page, fail, name, build, folder, 20221014 + index);

    // A benchmark, not a check: the page's size, its load and one evaluation.
    const ready = await page.evaluate(() => window.hdfe.readyMilliseconds);
    const perEvaluation = await page.evaluate(async () => {
      const t0 = performance.now();
      for (let i = 0; i < 10; i++) await window.hdfe.evaluate({ final_ratio: String(4 + i / 10) });
      const made = (performance.now() - t0) / 10;
      const t1 = performance.now();
      for (let i = 0; i < 10; i++) await window.hdfe.evaluate({ kf1: String(1 + i / 100) });
      return [made, (performance.now() - t1) / 10];
    });
    console.log(`${name}: ${count} variants (${stopped} stopped) as hdfe-study evaluates them; ` +
      `${(fs.statSync(file).size / 1e6).toFixed(2)} MB, ready in ${ready.toFixed(0)} ms, ` +
      `${perEvaluation[0].toFixed(1)} ms per re-evaluation making the schedules, ${perEvaluation[1].toFixed(1)} ms with the files'`);

    await checkSliderMove(browser, page, fail, name, build, folder, file);
    await screenshot(page, { path: path.join(tools, `whatif-${path.basename(folder)}.png`), fullPage: true });
    for (const e of errors) fail(name, e);
    await page.close();
  }
}
