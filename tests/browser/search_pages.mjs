// The checks of hdfe-optimize report pages (tests/browser/browser_test.mjs runs
// them): pages given as NAME=PAGE.html, with the search's history written
// beside each (PAGE.csv, the same name). Every page must load without a
// console error or a network request and every plot must draw each series it
// declares, inside its frame; each objective's progress plot must hold a dot
// for every evaluation with the figure, split as the history splits feasible
// and infeasible; a Pareto page's front must be the table's, every point
// feasible, drawn scaled to the front and again among every evaluation; no
// number the page shows has more digits than its figure's own.
import path from 'node:path';
import { checkTablePages, screenshot } from './browser_pages.mjs';

export async function checkSearchPages(browser, fail, shots, pages) {
  await checkTablePages(browser, fail, pages, async ({ name, file, page, series, plots, rows }) => {
    const pareto = plots.includes('front');
    const count = (plot, kind) => (series.find((s) => s.plot === plot && s.series === kind) || { drawn: 0 }).drawn;
    const complete = rows.filter((r) => r.status === 'complete');
    const feasible = rows.filter((r) => r.feasible === 'yes');
    // One progress plot per objective: the first is 'progress', the second
    // is named by its column.
    const progress = plots.filter((p) => p === 'progress' || p.startsWith('progress-'));
    if (progress[0] !== 'progress' || progress.length !== (pareto ? 2 : 1)) {
      fail(name, `progress plots ${progress}`);
    }
    for (const plot of progress) {
      if (count(plot, 'feasible') + count(plot, 'infeasible') !== complete.length) {
        fail(name, `${plot}: ${count(plot, 'feasible') + count(plot, 'infeasible')} dots for ${complete.length} complete evaluations`);
      }
      if (count(plot, 'feasible') !== feasible.length) {
        fail(name, `${plot}: ${count(plot, 'feasible')} feasible dots, the history has ${feasible.length}`);
      }
    }
    // Axes labelled by the figure's meaning and unit, not its column name.
    const labels = await page.$$eval('svg.plot[data-plot^="progress"] text.label, svg.plot[data-plot^="progress"] text.axis',
      (els) => els.map((e) => e.textContent));
    if (!labels.some((l) => l.endsWith('[km/l]'))) fail(name, `progress axes labelled ${labels}`);
    if (pareto) {
      const front = await page.$$eval('table.front tr td:first-child', (els) => els.map((e) => e.textContent));
      for (const [plot, kind] of [['front', 'Pareto front'], ['front', 'front designs'], ['evaluations', 'Pareto front']]) {
        if (front.length < 2 || count(plot, kind) !== front.length) {
          fail(name, `${plot}/${kind}: ${count(plot, kind)} points drawn, ${front.length} in the table`);
        }
      }
      // Every evaluation at full scale: each with both figures a dot.
      if (count('evaluations', 'feasible') + count('evaluations', 'infeasible') !== complete.length) {
        fail(name, `evaluations: ${count('evaluations', 'feasible') + count('evaluations', 'infeasible')} dots for ${complete.length} complete evaluations`);
      }
      // Scaled to the front: it spans most of the plot's width.
      const span = await page.$eval('svg.plot[data-plot="front"]', (svg) => {
        const clip = svg.querySelector('clipPath rect').getBBox();
        const line = svg.querySelector('[data-series="Pareto front"]').getBBox();
        return line.width / clip.width;
      });
      if (span < 0.8) fail(name, `the front spans ${(span * 100).toFixed(0)} % of its plot's width`);
      for (const evaluation of front) {
        const row = rows.find((r) => r.name === evaluation);
        if (!row || row.feasible !== 'yes') fail(name, `front point ${evaluation} is not feasible in the history`);
      }
    } else {
      const keys = Object.keys(rows[0]).slice(1, Object.keys(rows[0]).indexOf('urban_km_per_l'));
      for (const key of keys) if (!plots.includes(`free-${key}`)) fail(name, `plot free-${key} missing`);
    }
    await screenshot(page, { path: path.join(shots, `${name}.png`), fullPage: true });
    // docs/hdfe-optimize.md's picture: from the page's top to the end of the progress plot.
    const bottom = await page.$eval('svg.plot[data-plot="progress"]',
      (e) => e.getBoundingClientRect().bottom + window.scrollY + 10);
    await screenshot(page, { path: path.join(shots, `${name}-top.png`), fullPage: true,
      clip: { x: 0, y: 0, width: 1280, height: bottom } });
  });
}
