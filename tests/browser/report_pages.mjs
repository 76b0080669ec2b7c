// The checks of hdfe-report pages (tests/browser/browser_test.mjs runs them): each
// page's expectations come from the CSV traces written beside it (trace.csv,
// and variant.csv for a comparison).
import fs from 'node:fs';
import path from 'node:path';
import { openPage, plotNames, plotSeries, readTable, screenshot } from './browser_pages.mjs';

// The expected number of points of each series, from one vehicle's trace.
function expectations(trace, tag) {
  const e = {};
  for (const cycle of ['URBAN', 'HIGHWAY']) {
    const rows = trace.filter((r) => r.cycle === cycle);
    const n = rows.length;
    // Behind the target: short of it by more than the speed tolerance, 0.01 km/h
    // held in single precision.
    const behind = rows.filter(
      (r) => Number(r.target_speed_kmh) - Number(r.real_speed_kmh) > 0.009999999776482582).length;
    const on = rows.filter((r) => r.engine_on === '1').length;
    e[`${cycle}-speed/target`] = n;
    e[`${cycle}-speed/real${tag}`] = n;
    e[`${cycle}-speed/behind target${tag}`] = behind;
    if (cycle === 'HIGHWAY') e[`${cycle}-speed/gradient`] = n;
    e[`${cycle}-engine/engine speed${tag}`] = n;
    e[`${cycle}-gear/gear${tag}`] = n;
    e[`${cycle}-fuel/fuel rate${tag}`] = n;
    e[`${cycle}-fuel/cumulative fuel${tag}`] = n;
    e[`fuel-map${tag === ' (B)' ? '-B' : ''}/${cycle} seconds`] = on;
  }
  return e;
}

// Series that may rightly be empty: nothing behind the target, nothing
// outside the measured map.
const mayBeEmpty = (name) => name.startsWith('behind target') || name === 'outside the measured map';

export async function checkReportPages(browser, fail, shots, files) {
  for (const file of files) {
    const dir = path.dirname(file);
    const comparison = path.basename(file).startsWith('comparison');
    // The CSV traces written beside the page: A's, and B's for a comparison.
    const traces = (comparison ? ['trace.csv', 'variant.csv'] : ['trace.csv']).map(
      (csv) => readTable(path.join(dir, csv)));
    const expected = comparison
      ? { ...expectations(traces[0], ' (A)'), ...expectations(traces[1], ' (B)') }
      : expectations(traces[0], '');
    const name = path.basename(dir) + (comparison ? '-comparison' : '');

    const { page, errors } = await openPage(browser, file);

    const series = (await plotSeries(page)).map((s) => ({ key: `${s.plot}/${s.series}`, declared: s.declared, drawn: s.drawn }));
    const plots = await plotNames(page);
    const wantedPlots = ['URBAN-speed', 'HIGHWAY-speed', 'URBAN-engine', 'HIGHWAY-engine', 'URBAN-gear', 'HIGHWAY-gear',
      'URBAN-gear-share', 'HIGHWAY-gear-share', 'fuel-map', 'URBAN-fuel', 'HIGHWAY-fuel'];
    for (const p of wantedPlots) if (!plots.includes(p)) fail(name, `plot ${p} missing`);

    const found = new Map(series.map((s) => [s.key, s]));
    for (const s of series) {
      if (s.drawn !== s.declared) fail(name, `${s.key}: ${s.drawn} points drawn, ${s.declared} declared`);
      if (s.drawn === 0 && !mayBeEmpty(s.key.split('/')[1])) fail(name, `${s.key} is empty`);
    }
    for (const [key, count] of Object.entries(expected)) {
      const s = found.get(key);
      if (!s) fail(name, `series ${key} missing`);
      else if (s.drawn !== count) fail(name, `${key}: ${s.drawn} points, expected ${count}`);
    }
    for (const p of plots.filter((p) => p.endsWith('gear-share') || p.endsWith('gear-share-B'))) {
      const bars = series.find((s) => s.key.startsWith(p + '/'));
      if (!bars || bars.drawn < 2) fail(name, `${p} has no bars`);
    }

    // The gear has a panel of its own: ticked at every whole gear from 0 up
    // to at least the highest gear driven, and nothing else on it.
    const highestGear = Math.max(...traces.flat().map((r) => Number(r.gear)));
    for (const cycle of ['URBAN', 'HIGHWAY']) {
      const ticks = await page.$$eval(`svg[data-plot="${cycle}-gear"] > text.tick[text-anchor="end"]`,
        (els) => els.map((e) => e.textContent));
      const whole = ticks.every((t, i) => t === String(i));
      if (!whole || ticks.length < highestGear + 1) fail(name, `${cycle}-gear ticks ${ticks}, highest gear ${highestGear}`);
      const onGear = await page.$$eval(`svg[data-plot="${cycle}-gear"] [data-series]`, (els) => els.map((e) => e.dataset.series));
      if (onGear.some((s) => !s.startsWith('gear'))) fail(name, `${cycle}-gear shows ${onGear}`);
      const onEngine = await page.$$eval(`svg[data-plot="${cycle}-engine"] [data-series]`, (els) => els.map((e) => e.dataset.series));
      if (onEngine.some((s) => s.startsWith('gear'))) fail(name, `${cycle}-engine shows a gear`);
    }
    // The fuel map is coloured by specific consumption, with its scale.
    for (const id of comparison ? ['fuel-map', 'fuel-map-B'] : ['fuel-map']) {
      const cells = await page.$$eval(`svg[data-plot="${id}"] g.fuel-field rect`, (els) => els.length);
      const range = await page.$eval(`svg[data-colorbar="${id}"]`, (e) => e.dataset.range.split(' ').map(Number)).catch(() => null);
      const label = await page.$eval(`svg[data-colorbar="${id}"]`, (e) => e.textContent).catch(() => '');
      if (cells < 100) fail(name, `${id}: ${cells} coloured cells`);
      if (!range || !(range[0] > 100 && range[1] > range[0])) fail(name, `${id}: colour scale ${range}`);
      if (!label.includes('g/kWh') || !label.includes('kg/l')) fail(name, `${id}: colour scale says ${label}`);
    }
    if (comparison) {
      const rows = await page.$$eval('table.differences tr', (els) => els.length - 1);
      if (rows < 1) fail(name, 'no difference table');
      const first = await page.$eval('h2', (e) => e.textContent);
      if (first !== 'What differs') fail(name, `the page opens with ${first}`);
    }

    // The hover read-out appears over a time plot.
    const speedPlot = page.locator('svg[data-plot="HIGHWAY-speed"]');
    await speedPlot.scrollIntoViewIfNeeded();
    const box = await speedPlot.boundingBox();
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
    const readout = await page.$eval('svg[data-plot="HIGHWAY-speed"] g.hover', (g) => g.style.display !== 'none' && g.textContent);
    if (!readout || !readout.includes('real')) fail(name, 'no hover read-out');

    // Dragging across a time plot zooms into that range and redraws its time
    // axis; a double-click shows the whole cycle again.
    const axis = () => page.$eval('svg[data-plot="HIGHWAY-speed"]', (svg) => ({
      view: svg.dataset.view.split(' ').map(Number),
      ticks: [...svg.querySelectorAll('g.xticks text')].map((t) => Number(t.textContent)),
    }));
    const full = await axis();
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.5);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.4, box.y + box.height * 0.5, { steps: 4 });
    await page.mouse.up();
    const zoomed = await axis();
    const span = (v) => v[1] - v[0];
    if (!(span(zoomed.view) < span(full.view) * 0.2 && zoomed.view[0] > full.view[0])) {
      fail(name, `drag did not zoom: ${full.view} -> ${zoomed.view}`);
    }
    if (zoomed.ticks.some((t) => t < zoomed.view[0] - 1e-6 || t > zoomed.view[1] + 1e-6) || zoomed.ticks.length < 3) {
      fail(name, `zoomed time axis ${zoomed.ticks} outside ${zoomed.view}`);
    }
    await page.mouse.dblclick(box.x + box.width * 0.5, box.y + box.height * 0.5);
    const reset = await axis();
    if (reset.view.join() !== full.view.join() || reset.ticks.join() !== full.ticks.join()) {
      fail(name, `double-click did not show the whole cycle: ${reset.view}`);
    }
    await page.mouse.move(0, 0);
    await page.evaluate(() => window.scrollTo(0, 0));

    for (const e of errors) fail(name, `console: ${e}`);
    const size = fs.statSync(file).size;
    if (size > 3 * 1024 * 1024) fail(name, `page of ${size} bytes`);
    await screenshot(page, { path: path.join(shots, `${name}.png`), fullPage: true });
    await screenshot(page, { path: path.join(shots, `${name}-top.png`) });
    // Pictures of single plots, as docs/hdfe-report.md shows them; the engine speed
    // with the gear panel under it as one picture.
    await screenshot(page.locator('svg[data-plot="HIGHWAY-speed"]'), { path: path.join(shots, `${name}-HIGHWAY-speed.png`) });
    // Boxes are measured in the viewport; the clips are on the whole page.
    const box2 = async (selector) => {
      const b = await page.locator(selector).first().boundingBox();
      return { ...b, y: b.y + await page.evaluate(() => window.scrollY) };
    };
    const map = await box2('svg[data-plot="fuel-map"]');
    const scale = await box2('svg[data-colorbar="fuel-map"]');
    await screenshot(page, { path: path.join(shots, `${name}-fuel-map.png`), fullPage: true,
      clip: { x: map.x, y: map.y, width: map.width, height: scale.y + scale.height - map.y } });
    const top = await box2('svg[data-plot="URBAN-engine"]');
    const bottom = await box2('svg[data-plot="URBAN-gear"]');
    await screenshot(page, { path: path.join(shots, `${name}-URBAN-engine.png`), fullPage: true,
      clip: { x: top.x, y: top.y - 30, width: top.width, height: bottom.y + bottom.height - top.y + 30 } });
    if (comparison) {
      const h = await box2('table.figures');
      await screenshot(page, { path: path.join(shots, `${name}-differences.png`), fullPage: true,
        clip: { x: 0, y: 0, width: 1280, height: h.y + h.height + 10 } });
    }
    console.log(`ok ${name}: ${series.length} series in ${plots.length} plots, ${(size / 1024).toFixed(0)} kB`);
    await page.close();
  }
}

// The page of a run that stops (the T5 truck made a T10, which cannot move
// off at URBAN second 26): the stop first, with its second one after the
// last of the CSV trace; the cycle it stops in plotted up to the stop with
// the stop marked inside the frame; the cycle after it not driven.
export async function checkStoppedPages(browser, fail, shots, files) {
  for (const file of files) {
    const dir = path.dirname(file);
    const name = path.basename(dir) + '-stopped';
    const trace = readTable(path.join(dir, 'trace.csv'));
    const { page, errors } = await openPage(browser, file);
    const first = await page.$eval('h2', (e) => e.textContent);
    if (first !== 'The run stops') fail(name, `the page opens with ${first}`);
    const stop = await page.$$eval('table.stop tr:nth-child(2) td', (els) => els.map((e) => e.textContent));
    const cycle = stop[0];
    const rows = trace.filter((r) => r.cycle === cycle);
    if (trace.length !== rows.length) fail(name, `the CSV holds ${trace.length - rows.length} rows of another cycle`);
    const last = rows.length ? Number(rows[rows.length - 1].second) : 0;
    if (Number(stop[1]) !== last + 1) fail(name, `stop at second ${stop[1]}, trace up to ${last}`);
    const cause = await page.$eval('p.cause', (e) => e.textContent).catch(() => '');
    if (!cause.startsWith('Likely cause:')) fail(name, `no likely cause: ${cause}`);

    const series = await plotSeries(page);
    const found = new Map(series.map((s) => [`${s.plot}/${s.series}`, s]));
    const n = rows.length;
    const expected = {
      [`${cycle}-speed/target`]: n, [`${cycle}-speed/real`]: n, [`${cycle}-speed/stop: target and reached`]: 2,
      [`${cycle}-engine/engine speed`]: n, [`${cycle}-gear/gear`]: n, [`${cycle}-fuel/fuel rate`]: n,
      [`${cycle}-fuel/cumulative fuel`]: n,
    };
    for (const [key, count] of Object.entries(expected)) {
      const s = found.get(key);
      if (!s) fail(name, `series ${key} missing`);
      else if (s.drawn !== count || s.declared !== count) fail(name, `${key}: ${s.drawn} drawn, ${s.declared} declared, expected ${count}`);
    }
    const marker = found.get(`${cycle}-speed/stop: target and reached`);
    if (marker && !marker.visible) fail(name, 'the stop is drawn outside the plot');
    const other = cycle === 'URBAN' ? 'HIGHWAY' : null;
    if (other) {
      const plots = await plotNames(page);
      if (plots.some((p) => p.startsWith(other))) fail(name, `${other} is plotted although never driven`);
      const note = await page.$$eval(`p.not-reached[data-cycle="${other}"]`, (els) => els.length);
      if (note < 3) fail(name, `${other} not said to be not driven (${note} notes)`);
    }
    for (const e of errors) fail(name, `console: ${e}`);
    await screenshot(page, { path: path.join(shots, `${name}.png`), fullPage: true });
    await screenshot(page, { path: path.join(shots, `${name}-top.png`) });
    console.log(`ok ${name}: stops at ${cycle} second ${stop[1]}, ${series.length} series`);
    await page.close();
  }
}
