// The checks of hdfe-study report pages (tests/browser/browser_test.mjs runs them):
// pages given as NAME=PAGE.html, with the study table written beside each
// (PAGE.csv, the same name). Every page must load without a console error or
// a network request and every plot must draw each series it declares, with
// points; the plots expected of the study's kind must be there, and the best
// variants' table must hold the table's best rows.
import fs from 'node:fs';
import path from 'node:path';
import { checkTablePages, screenshot } from './browser_pages.mjs';

export async function checkStudyPages(browser, fail, shots, pages) {
  await checkTablePages(browser, fail, pages, async ({ name, file, page, series, plots, rows }) => {
    // The note on the plots against the keys names only what they draw: a
    // line joining the best per value, the noise band, the best variant.
    const notes = await page.$$eval('h2', (hs) => hs.filter((h) => h.textContent === 'Figures against each varied key')
      .map((h) => h.nextElementSibling.textContent));
    if (notes.length === 1) {
      const drawn = (kind) => series.some((s) => s.plot.startsWith('key-') && s.series === kind && s.drawn > 0);
      const band = await page.$$eval('svg.plot[data-plot^="key-"] text', (els) => els.some((e) => e.textContent === 'noise band'));
      if (notes[0].includes('line') !== drawn('best per value')) fail(name, `key note "${notes[0]}" against the line drawn: ${drawn('best per value')}`);
      if (notes[0].includes('band') !== band) fail(name, `key note "${notes[0]}" against the band drawn: ${band}`);
      if (/best (feasible )?variant/.test(notes[0]) !== drawn('best')) fail(name, `key note "${notes[0]}" against the best drawn: ${drawn('best')}`);
    }
    // A front scaled to itself holds the front of the plot of every variant.
    if (plots.includes('urban-highway-front')) {
      const points = (plot) => (series.find((s) => s.plot === plot && s.series === 'Pareto front') || { drawn: -1 }).drawn;
      if (points('urban-highway-front') !== points('urban-highway')) {
        fail(name, `urban-highway-front: ${points('urban-highway-front')} front points, the plot of every variant ${points('urban-highway')}`);
      }
    }

    const wanted = [];
    if (name.includes('front')) wanted.push('urban-highway-front');
    if (name.includes('sensitivity')) {
      wanted.push('tornado-average_km_per_l', 'tornado-urban_km_per_l', 'tornado-highway_km_per_l');
      // One bar a key and side: as many keys as the table has.
      const keys = new Set(rows.map((r) => r.key)).size;
      for (const s of series.filter((s) => s.plot.startsWith('tornado-'))) {
        if (s.drawn !== keys) fail(name, `${s.plot}/${s.series}: ${s.drawn} bars for ${keys} keys`);
      }
    } else {
      wanted.push('urban-highway');
      const keys = Object.keys(rows[0]).filter((k) => k !== 'name' && !k.includes('_km_per_l') &&
        !/_s$|_pct$|_rpm$|_km_per_h$|_l_per_100km$|_co2_g_per_km$|^status$|^message$|^feasible$|^failed_requirement$/.test(k));
      for (const key of keys) {
        if (new Set(rows.map((r) => r[key])).size < 2) continue;
        for (const figure of ['average', 'urban', 'midtown', 'highway']) wanted.push(`key-${key}-${figure}_km_per_l`);
      }
      // Each variant a dot, split between feasible and infeasible (or all complete).
      const complete = rows.filter((r) => r.status === 'complete');
      const dots = series.filter((s) => s.plot === 'urban-highway' && ['feasible', 'infeasible', 'complete'].includes(s.series))
        .reduce((n, s) => n + s.drawn, 0);
      if (complete.length <= 4000 && dots !== complete.length) fail(name, `urban-highway: ${dots} dots for ${complete.length} complete variants`);
      if ('feasible' in rows[0]) {
        const feasible = series.find((s) => s.plot === 'urban-highway' && s.series === 'feasible');
        const count = rows.filter((r) => r.feasible === 'yes').length;
        if (!feasible || feasible.drawn !== count) fail(name, `urban-highway: ${feasible && feasible.drawn} feasible dots, the table has ${count}`);
      }
      if (name.includes('sample')) {
        for (const figure of ['average', 'urban', 'midtown', 'highway']) wanted.push(`histogram-${figure}_km_per_l`);
        const bars = series.filter((s) => s.plot === 'histogram-average_km_per_l' && s.series === 'variants');
        if (bars.length !== 1 || bars[0].drawn < 5) fail(name, 'the AVERAGE histogram has no bars');
      } else {
        // The best variant of the table heads the page's ranking.
        const ranked = rows.filter((r) => r.status === 'complete' && (!('feasible' in r) || r.feasible === 'yes'))
          .sort((a, b) => Number(b.average_km_per_l) - Number(a.average_km_per_l));
        const first = await page.$eval('table.best tr:not(.base):nth-child(n+2) td:nth-child(2)', (e) => e.textContent).catch(() => null);
        if (ranked.length > 0 && first !== ranked[0].name) fail(name, `the best is ${first}, the table's is ${ranked[0].name}`);
        // Why the fuel differs from the base: a table per cycle, a row per
        // variant ranked, in the order of the ranking, whose parts add up to
        // its total (each part rounded to the millilitre; a part left out is
        // nothing for every variant).
        const shownBest = await page.$$eval('table.best tr:not(.base) td:nth-child(2)', (els) => els.map((e) => e.textContent));
        const breakdowns = await page.$$eval('table.attribution-variants', (tables) => tables.map((t) => ({
          cycle: t.dataset.cycle,
          columns: t.querySelectorAll('th').length,
          rows: [...t.querySelectorAll('tr')].slice(1).map((tr) => [...tr.querySelectorAll('td')].map((td) => td.firstChild.textContent)),
        })));
        if (ranked.length > 0 && breakdowns.map((b) => b.cycle).join() !== 'URBAN,HIGHWAY') fail(name, `breakdown tables ${breakdowns.map((b) => b.cycle)}`);
        const litres = (text) => Number(text.replace('−', '-'));
        for (const b of breakdowns) {
          const names = b.rows.map((r) => r[0].replace(/^\d+ · /, ''));
          if (names.join() !== shownBest.join()) fail(name, `${b.cycle} breakdown of ${names}, the ranking has ${shownBest}`);
          for (const r of b.rows) {
            const parts = r.slice(1, -1).reduce((sum, t) => sum + litres(t), 0);
            const total = r[r.length - 1];
            if (r.length !== b.columns || Math.abs(parts - litres(total)) > 0.005) fail(name, `${b.cycle} ${r[0]}: parts ${parts.toFixed(3)}, total ${total}`);
          }
        }
      }
    }
    for (const p of wanted) if (!plots.includes(p)) fail(name, `plot ${p} missing`);

    const size = fs.statSync(file).size;
    if (size > 3 * 1024 * 1024) fail(name, `page of ${size} bytes`);
    await screenshot(page, { path: path.join(shots, `${name}.png`), fullPage: true });
    await screenshot(page, { path: path.join(shots, `${name}-top.png`) });
    // docs/hdfe-study.md's picture: the ranking with its notes and the plots of the
    // first varied key.
    const ranking = await page.$('table.best');
    if (ranking) {
      const top = await page.$eval('table.best', (e) => e.getBoundingClientRect().top + window.scrollY - 50);
      const bottom = await page.$eval('div.grid2', (e) => e.getBoundingClientRect().bottom + window.scrollY + 10);
      await screenshot(page, { path: path.join(shots, `${name}-best.png`), fullPage: true,
        clip: { x: 0, y: top, width: 1280, height: bottom - top } });
    }
  });
}
