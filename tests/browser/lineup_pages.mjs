// The checks of hdfe-report's line-up pages (tests/browser/browser_test.mjs runs
// them): pages given as NAME=PAGE.html with the line-up's JSON beside each
// (PAGE.json). Every page must load without a console error or a network
// request; every figure must have its bar chart with one bar per vehicle
// that completed; each category's shipment-weighted harmonic mean, worked
// out here by hand from each vehicle's AVERAGE and shipments (Σn / Σ(n / x)),
// must be the JSON's to the last bit and the page's to its four decimals,
// and so must each margin to the category's target.
import fs from 'node:fs';
import { checkPlots, openPage, plotNames, plotSeries, screenshot } from './browser_pages.mjs';

const figures = ['average_km_per_l', 'urban_km_per_l', 'midtown_km_per_l', 'highway_km_per_l',
  'average_l_per_100km', 'average_co2_g_per_km', 'urban_behind_target_s', 'highway_behind_target_s'];

export async function checkLineupPages(browser, fail, shots, pages) {
  for (const argument of pages) {
    const [name, file] = argument.split('=');
    const { page, errors } = await openPage(browser, file);
    const doc = JSON.parse(fs.readFileSync(file.replace(/\.html$/, '.json'), 'utf8'));
    const complete = doc.vehicles.filter((v) => v.complete);

    const series = await plotSeries(page);
    const plots = await plotNames(page);
    checkPlots(name, series, plots, fail);
    for (const figure of figures) {
      const bars = series.find((s) => s.plot === `lineup-${figure}`);
      if (!bars) fail(name, `plot lineup-${figure} missing`);
      else if (bars.drawn !== complete.length) fail(name, `lineup-${figure}: ${bars.drawn} bars for ${complete.length} vehicles`);
    }
    const rows = await page.$$eval('table.lineup tr[data-vehicle]', (els) => els.length);
    if (rows !== doc.vehicles.length) fail(name, `${rows} vehicle rows for ${doc.vehicles.length} vehicles`);

    // The categories table, row by row, against the hand calculation.
    const shown = await page.$$eval('table.categories tr', (trs) => trs.slice(1).map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.textContent)));
    for (const category of doc.categories) {
      const members = doc.vehicles.filter((v) => v.category === category.category);
      let n = 0, litres = 0;
      for (const v of members) { n += v.shipments; litres += v.shipments / v.figures.average_km_per_l; }
      const mean = n / litres;
      if (category.weighted_harmonic_mean_km_per_l !== mean) {
        fail(name, `${category.category}: mean ${category.weighted_harmonic_mean_km_per_l}, by hand ${mean}`);
      }
      const row = shown.find((cells) => cells[0] === category.category);
      if (!row || row[3] !== mean.toFixed(4)) fail(name, `${category.category}: page shows ${row && row[3]}, by hand ${mean.toFixed(4)}`);
      if (category.target_km_per_l !== null) {
        const margin = mean - category.target_km_per_l;
        if (category.margin_km_per_l !== margin) fail(name, `${category.category}: margin ${category.margin_km_per_l}, by hand ${margin}`);
      }
    }
    if (errors.length) fail(name, errors.join('; '));
    await screenshot(page, { path: `${shots}/${name}.png`, fullPage: true });
    console.log(`ok ${name}: ${doc.vehicles.length} vehicles, ${doc.categories.length} categories, ${plots.length} plots`);
    await page.close();
  }
}
