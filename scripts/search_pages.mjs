// The checks of hdfe-optimize report pages (scripts/browser_test.mjs runs
// them): pages given as NAME=PAGE.html, with the search's history written
// beside each (PAGE.csv, the same name). Every page must load without a
// console error or a network request and every plot must draw each series it
// declares; the progress plot must hold a dot for every evaluation with the
// figure, split as the history splits feasible and infeasible; a Pareto
// page's front must be the table's, every point feasible.
import fs from 'node:fs';
import path from 'node:path';
import {
  checkPlots, openPage, plotNames, plotSeries, readTable, screenshot,
} from './browser_pages.mjs';

const mayBeEmpty = new Set(['infeasible']);
export async function checkSearchPages(browser, fail, shots, pages) {
  for (const argument of pages) {
    const [name, file] = argument.split('=');
    const { page, errors } = await openPage(browser, file);

    const series = await plotSeries(page);
    const plots = await plotNames(page);
    checkPlots(name, series, plots, fail, { mayBeEmpty });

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
    await screenshot(page, { path: path.join(shots, `${name}.png`), fullPage: true });
    // docs/hdfe-optimize.md's picture: from the page's top to the end of the progress plot.
    const bottom = await page.$eval('svg.plot[data-plot="progress"]',
      (e) => e.getBoundingClientRect().bottom + window.scrollY + 10);
    await screenshot(page, { path: path.join(shots, `${name}-top.png`), fullPage: true,
      clip: { x: 0, y: 0, width: 1280, height: bottom } });
    console.log(`ok ${name}: ${series.length} series in ${plots.length} plots, ${(size / 1024).toFixed(0)} kB`);
    await page.close();
  }
}
