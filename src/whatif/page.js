// The what-if page: the vehicle's files and the evaluation (compiled to
// WebAssembly) are in this page; every change of a control evaluates the
// variant again, exactly as hdfe-study evaluates the row with the same
// changes. window.hdfe.evaluate(changes) gives scripts the same answers.
(function () {
  'use strict';
  const config = JSON.parse(document.getElementById('hdfe-config').textContent);
  const started = performance.now();
  const SVG = 'http://www.w3.org/2000/svg';
  const MAIN_FIGURES = ['urban_km_per_l', 'midtown_km_per_l', 'highway_km_per_l', 'average_km_per_l'];
  const HIGHER_IS_BETTER = new Set(['gradeability_pct', 'grade_at_80_pct', 'top_speed_km_per_h']);

  // ---- the module -------------------------------------------------------
  function bytesOf(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  function withText(M, text, use) {
    const size = M.lengthBytesUTF8(text) + 1;
    const at = M._malloc(size);
    M.stringToUTF8(text, at, size);
    try { return use(at); } finally { M._free(at); }
  }

  function withBytes(M, bytes, use) {
    const at = M._malloc(bytes.length + 1);
    M.HEAPU8.set(bytes, at);
    M.HEAPU8[at + bytes.length] = 0;
    try { return use(at); } finally { M._free(at); }
  }

  let M = null;
  let vehicle = null;

  function open(module) {
    M = module;
    for (const [name, text] of config.files) {
      withBytes(M, bytesOf(name), (n) => withBytes(M, bytesOf(text), (t) => M._hdfe_carry_file(n, t, atob(text).length)));
    }
    const problem = withText(M, config.spec, (s) => M.UTF8ToString(M._hdfe_open(s)));
    if (problem) throw new Error('the vehicle does not read: ' + problem);
    vehicle = JSON.parse(M.UTF8ToString(M._hdfe_vehicle()));
  }

  // A value as the study reads it: a text, a number (its shortest text) or a
  // list of ratios (blank-separated).
  function valueText(value) {
    if (Array.isArray(value)) return value.map(valueText).join(' ');
    return String(value);
  }

  function changeLines(changes) {
    return Object.entries(changes).map(([key, value]) => key + '=' + valueText(value)).join('\n');
  }

  function evaluateChanges(changes) {
    return JSON.parse(withText(M, changeLines(changes), (c) => M.UTF8ToString(M._hdfe_evaluate(c))));
  }

  // ---- number texts -----------------------------------------------------
  function decimalsOf(text) {
    const [mantissa, exponent] = String(text).toLowerCase().split('e');
    const point = mantissa.indexOf('.');
    const fraction = point < 0 ? 0 : mantissa.length - point - 1;
    return Math.max(0, fraction - Number(exponent || 0));
  }

  // The shortest text of the decimal number `text` stands for.
  function shortest(text) { return String(Number(text)); }

  // ---- the variant ------------------------------------------------------
  const variant = {};  // study key -> value text, only what differs from the base
  const sliders = [];  // {key, input, output, lo, step, decimals, base}
  const selects = [];  // {key, select}
  let base = null;     // the base vehicle's result

  function gearOf(key) {
    const match = /^(main|sub)_ratio_(\d+)$/.exec(key);
    return match ? { list: match[1] + '_ratios', gear: Number(match[2]) } : null;
  }

  function baseTextOf(key) {
    const gear = gearOf(key);
    if (!gear) return vehicle.values[key];
    return (vehicle.values[gear.list] || '').split(' ')[gear.gear - 1];
  }

  function sliderText(s) {
    const k = Math.round((Number(s.input.value) - s.lo) / s.step);
    return shortest((s.lo + k * s.step).toFixed(s.decimals));
  }

  // The variant's texts from the controls: a key whose text reads as the
  // base's value is no change.
  function readControls() {
    for (const key of Object.keys(variant)) delete variant[key];
    const lists = {};
    for (const s of sliders) {
      const text = s.text;
      const gear = gearOf(s.key);
      if (gear) {
        (lists[gear.list] = lists[gear.list] || []).push({ gear: gear.gear, text, changed: Number(text) !== Number(s.base) });
      } else if (Number(text) !== Number(s.base)) {
        variant[s.key] = text;
      }
    }
    for (const [list, ratios] of Object.entries(lists)) {
      if (ratios.some((r) => r.changed)) {
        const texts = vehicle.values[list].split(' ');
        for (const r of ratios) texts[r.gear - 1] = r.text;
        variant[list] = texts.join(' ');
      }
    }
    for (const s of selects) {
      if (s.select.value !== vehicle.values[s.key]) variant[s.key] = s.select.value;
    }
    for (const [key, text] of Object.entries(extra)) variant[key] = text;
  }

  // Changes from the page's address that no control shows (another key, a
  // value off a slider's grid); kept as they are.
  const extra = {};

  function showSlider(s) {
    s.output.textContent = s.text;
    s.output.classList.toggle('changed', Number(s.text) !== Number(s.base));
  }

  function toBase() {
    for (const s of sliders) { s.input.value = s.base; s.text = s.base; showSlider(s); }
    for (const s of selects) s.select.value = vehicle.values[s.key];
    for (const key of Object.keys(extra)) delete extra[key];
  }

  function fromAddress() {
    const params = new URLSearchParams(location.hash.replace(/^#/, ''));
    for (const [key, text] of params) {
      const select = selects.find((s) => s.key === key);
      const slider = sliders.find((s) => s.key === key);
      if (select && [...select.select.options].some((o) => o.value === text)) {
        select.select.value = text;
      } else if (slider && !Number.isNaN(Number(text)) && text.trim() !== '') {
        slider.input.value = text;
        slider.text = shortest(text);
        showSlider(slider);
      } else if ((key === 'main_ratios' || key === 'sub_ratios') && sliders.some((s) => gearOf(s.key) && gearOf(s.key).list === key) &&
                 text.trim().split(/\s+/).length === vehicle.values[key].split(' ').length &&
                 text.trim().split(/\s+/).every((t) => !Number.isNaN(Number(t)))) {
        text.trim().split(/\s+/).forEach((t, i) => {
          const s = sliders.find((x) => x.key === key.replace('ratios', 'ratio_') + (i + 1));
          if (s) { s.input.value = t; s.text = shortest(t); showSlider(s); }
        });
      } else {
        extra[key] = text;
      }
    }
  }

  function toAddress() {
    const hash = new URLSearchParams(Object.entries(variant)).toString();
    const target = hash ? '#' + hash : location.pathname + location.search;
    try { history.replaceState(null, '', hash ? '#' + hash : target); } catch (e) { location.hash = hash; }
  }

  // ---- the commands that reproduce the variant --------------------------
  function shellWord(text) {
    return /^[A-Za-z0-9_.:+=/-]+$/.test(text) ? text : "'" + text.replace(/'/g, "'\\''") + "'";
  }

  function csvCell(text) {
    return /[",\r\n]|^\s|\s$/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
  }

  function varyOptions() {
    return Object.entries(variant).map(([key, text]) => '--vary ' + shellWord(key + '=' + text)).join(' ');
  }

  function variantsTable() {
    const keys = Object.keys(variant);
    return keys.map(csvCell).join(',') + '\n' + keys.map((k) => csvCell(variant[k])).join(',') + '\n';
  }

  function showCommands() {
    const pre = document.getElementById('commands');
    if (Object.keys(variant).length === 0) {
      pre.textContent = 'The base vehicle: nothing changed.';
      return;
    }
    pre.textContent = 'hdfe-study ' + shellWord(config.spec) + ' ' + varyOptions() +
      '\n\nor, as a --variants FILE.csv row:\n' + variantsTable();
  }

  function copy(text, button) {
    const done = () => { const was = button.textContent; button.textContent = 'Copied'; setTimeout(() => { button.textContent = was; }, 1200); };
    const fallback = () => {
      const area = document.createElement('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      try { document.execCommand('copy'); done(); } catch (e) { /* the text stays shown below */ }
      area.remove();
    };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, fallback);
    else fallback();
  }

  // ---- the page ---------------------------------------------------------
  function element(tag, attributes, ...children) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
    for (const child of children) e.append(child);
    return e;
  }

  function buildPage() {
    document.title = 'What if: ' + config.vehicle;
    document.getElementById('loading').remove();
    const header = element('header', {}, element('h1', {}, 'What if \u2014 ' + config.vehicle),
      element('p', {}, config.spec + ' \u00b7 hdfe ' + config.version + ' \u00b7 every figure is evaluated in this page, ' +
        'exactly as hdfe-study evaluates the same variant'));
    const controls = element('section', { class: 'panel', id: 'controls' }, element('h2', {}, 'Variant'));
    for (const s of config.sliders) {
      const baseText = baseTextOf(s.key);
      if (baseText === undefined) continue;
      const input = element('input', { type: 'range', name: s.key, min: s.lo, max: s.hi, step: s.step, value: baseText });
      const output = element('output', {}, baseText);
      const slider = { key: s.key, input, output, lo: Number(s.lo), step: Number(s.step),
        decimals: Math.max(decimalsOf(s.lo), decimalsOf(s.step)), base: baseText, text: baseText };
      input.addEventListener('input', () => { slider.text = sliderText(slider); showSlider(slider); changed(); });
      sliders.push(slider);
      controls.append(element('div', { class: 'control' },
        element('label', {}, element('span', { class: 'key' }, s.key), output), input,
        element('div', { class: 'meaning' }, s.meaning + ' (base ' + baseText + ')')));
    }
    const selectOf = (key, options) => {
      const select = element('select', { name: key });
      for (const [value, label] of options) select.append(element('option', { value }, label));
      select.value = vehicle.values[key];
      select.addEventListener('change', changed);
      selects.push({ key, select });
      controls.append(element('div', { class: 'control' },
        element('label', {}, element('span', { class: 'key' }, key), select),
        element('div', { class: 'meaning' }, 'base ' + vehicle.values[key])));
    };
    selectOf('category', config.categories.map((c) => [c, c]));
    selectOf('idle_stop', [['0', '0: no idle stop'], ['1', '1: idle stop fitted']]);
    const reset = element('button', { type: 'button', id: 'reset' }, 'Back to the base');
    reset.addEventListener('click', () => { toBase(); changed(); });
    const copyVary = element('button', { type: 'button', id: 'copy-vary' }, 'Copy as --vary options');
    copyVary.addEventListener('click', () => copy(varyOptions(), copyVary));
    const copyRow = element('button', { type: 'button', id: 'copy-row' }, 'Copy as a --variants row');
    copyRow.addEventListener('click', () => copy(variantsTable(), copyRow));
    controls.append(element('div', { class: 'buttons' }, reset, copyVary, copyRow),
      element('pre', { class: 'command', id: 'commands' }));

    const results = element('section', { class: 'panel', id: 'results' },
      element('div', { id: 'status', class: 'loading' }, 'Evaluating\u2026'), resultsTable());
    document.body.append(header, element('main', {}, controls, results), element('section', { id: 'plots' }));
  }

  function resultsTable() {
    const table = element('table', { id: 'figures' });
    table.append(element('tr', {}, element('th', {}, ''), element('th', {}, 'base'), element('th', {}, 'variant'),
      element('th', {}, 'difference')));
    const groups = { figure: 'Figures', seconds: 'Seconds per cycle', limit: 'Drivetrain limits' };
    // The four main figures first, then the study table's columns by kind.
    const rest = config.columns.filter((c) => !MAIN_FIGURES.includes(c.name));
    const ordered = [...MAIN_FIGURES.map((n) => config.columns.find((c) => c.name === n)),
      ...['figure', 'seconds', 'limit'].flatMap((kind) => rest.filter((c) => c.kind === kind))];
    let group = null;
    for (const column of ordered) {
      if (column.kind !== group) {
        group = column.kind;
        table.append(element('tr', { class: 'group' }, element('th', { colspan: 4 }, groups[group])));
      }
      const main = MAIN_FIGURES.includes(column.name);
      table.append(element('tr', {},
        element('td', { title: column.name, class: main ? 'main' : '' }, column.meaning + ' (' + column.unit + ')'),
        element('td', { 'data-base-figure': column.name }), element('td', { 'data-figure': column.name, class: main ? 'main' : '' }),
        element('td', { 'data-difference': column.name })));
    }
    return table;
  }

  function shown(column, value) {
    if (value === null || value === undefined) return '\u2014';
    if (!Number.isFinite(value)) return value > 0 ? '\u221e' : '\u2212\u221e';
    if (column.kind === 'seconds') return String(value);
    return value.toFixed(column.unit === 'km/l' ? 4 : 2);
  }

  function difference(column, b, v) {
    if (b === null || v === null || b === undefined || v === undefined) return { text: '', sign: 0 };
    if (column.kind === 'seconds') return { text: v === b ? '' : (v > b ? '+' : '') + (v - b), sign: Math.sign(b - v) };
    if (b === 0) return { text: '', sign: 0 };
    const pct = (v - b) / b * 100;
    const higher = column.unit === 'km/l' || HIGHER_IS_BETTER.has(column.name);
    const neutral = column.kind === 'limit' && !HIGHER_IS_BETTER.has(column.name) || column.unit === 'km/h' && column.kind === 'figure';
    return { text: (pct > 0 ? '+' : pct < 0 ? '\u2212' : '\u00b1') + Math.abs(pct).toFixed(2) + ' %',
      sign: neutral ? 0 : Math.sign(pct) * (higher ? 1 : -1) };
  }

  function showResult(result) {
    const all = Object.assign({}, result.figures, result.limits);
    const baseAll = Object.assign({}, base.figures, base.limits);
    for (const column of config.columns) {
      const cell = document.querySelector(`[data-figure="${column.name}"]`);
      const value = all[column.name];
      cell.textContent = shown(column, value);
      cell.dataset.value = value === null ? '' : String(value);
      document.querySelector(`[data-base-figure="${column.name}"]`).textContent = shown(column, baseAll[column.name]);
      const d = difference(column, baseAll[column.name], value);
      const diffCell = document.querySelector(`[data-difference="${column.name}"]`);
      diffCell.textContent = d.text;
      diffCell.className = d.sign > 0 ? 'better' : d.sign < 0 ? 'worse' : '';
    }
    const status = document.getElementById('status');
    const keys = Object.keys(variant);
    const schedules = result.schedules === 'made'
      ? 'gear schedules made by the rule for this drivetrain'
      : "gear schedules from the specification's files";
    if (result.stop) {
      status.className = 'stopped';
      status.textContent = 'The variant stopped: ' + result.stop.message + ' (' + schedules + '; the plots show it up to the stop)';
    } else {
      status.className = '';
      status.textContent = (keys.length ? 'Variant: ' + keys.map((k) => k + '=' + variant[k]).join(', ') : 'The base vehicle') +
        ' \u2014 complete; ' + schedules + '.';
    }
    if (base.stop) status.textContent += ' The base vehicle itself stops: ' + base.stop.message;
    drawPlots(result);
  }

  // ---- plots ------------------------------------------------------------
  // The variant drawn thin over the base's wider, lighter line.
  const COLOURS = { target: '#7d8597', base: '#b9c0cc', variant: '#0b62c4' };
  const WIDTHS = { target: 1, base: 2.4, variant: 1.1 };
  const PLOTS = [
    ['speed', 'speed (km/h)', (t) => t.speed, true],
    ['engine-speed', 'engine speed (rpm)', (t) => t.engine_speed, false],
    ['gear', 'gear', (t) => t.gear, false],
  ];

  function niceTop(value) {
    if (!(value > 0)) return 1;
    const power = Math.pow(10, Math.floor(Math.log10(value)));
    for (const f of [1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10]) if (f * power >= value) return f * power;
    return 10 * power;
  }

  function svgElement(tag, attributes) {
    const e = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
    return e;
  }

  function plot(name, title, seconds, series) {
    const width = 640, height = 200, left = 48, right = 12, top = 22, bottom = 26;
    const svg = svgElement('svg', { class: 'plot', 'data-plot': name, viewBox: `0 0 ${width} ${height}`, role: 'img' });
    const all = series.flatMap((s) => s.values);
    const yTop = niceTop(1.05 * Math.max(1, ...all));
    const x = (t) => left + (t - 1) / Math.max(1, seconds - 1) * (width - left - right);
    const y = (v) => height - bottom - v / yTop * (height - top - bottom);
    const clip = svgElement('clipPath', { id: 'clip-' + name });
    clip.append(svgElement('rect', { x: left, y: top, width: width - left - right, height: height - top - bottom }));
    svg.append(clip);
    for (let k = 0; k <= 4; k++) {
      const v = yTop * k / 4;
      svg.append(svgElement('line', { class: 'grid', x1: left, x2: width - right, y1: y(v), y2: y(v) }));
      const label = svgElement('text', { x: left - 4, y: y(v) + 4, 'text-anchor': 'end' });
      label.textContent = String(+v.toFixed(2));
      svg.append(label);
    }
    svg.append(svgElement('line', { class: 'axis', x1: left, x2: left, y1: top, y2: height - bottom }));
    svg.append(svgElement('line', { class: 'axis', x1: left, x2: width - right, y1: height - bottom, y2: height - bottom }));
    const heading = svgElement('text', { x: left, y: 14 });
    heading.textContent = title;
    svg.append(heading);
    const axis = svgElement('text', { x: width - right, y: height - 6, 'text-anchor': 'end' });
    axis.textContent = 'second (of ' + seconds + ')';
    svg.append(axis);
    for (const s of series) {
      const points = s.values.map((v, i) => x(i + 1).toFixed(1) + ',' + y(v).toFixed(1)).join(' ');
      svg.append(svgElement('polyline', { points, stroke: COLOURS[s.name], 'stroke-width': WIDTHS[s.name], 'clip-path': `url(#clip-${name})`,
        'data-series': s.name, 'data-points': s.values.length, ...(s.name === 'target' ? { 'stroke-dasharray': '3 2' } : {}) }));
    }
    return svg;
  }

  function drawPlots(result) {
    const holder = document.getElementById('plots');
    holder.replaceChildren();
    for (const cycle of ['urban', 'highway']) {
      const seconds = vehicle.targets[cycle].length;
      const box = element('div', { class: 'panel-plots' });
      box.append(element('h2', {}, cycle.toUpperCase() + ': the variant over the base'),
        element('div', { class: 'legend' }, ...['target', 'base', 'variant'].flatMap((s) => [
          element('span', { class: 'swatch', style: 'background:' + COLOURS[s] }), s])));
      for (const [kind, title, pick, withTarget] of PLOTS) {
        const series = [];
        if (withTarget) series.push({ name: 'target', values: vehicle.targets[cycle] });
        series.push({ name: 'base', values: pick(base.traces[cycle]) });
        series.push({ name: 'variant', values: pick(result.traces[cycle]) });
        box.append(plot(cycle + '-' + kind, cycle.toUpperCase() + ' ' + title, seconds, series));
      }
      holder.append(box);
    }
  }

  // ---- evaluation as the controls move -----------------------------------
  let busy = false;
  let pending = false;

  function evaluateNow() {
    pending = false;
    readControls();
    const t0 = performance.now();
    const result = evaluateChanges(variant);
    window.hdfe.lastMilliseconds = performance.now() - t0;
    showResult(result);
    showCommands();
    toAddress();
    window.hdfe.evaluations += 1;
    if (pending) setTimeout(evaluateNow, 0);
    else busy = false;
  }

  function changed() {
    pending = true;
    if (!busy) {
      busy = true;
      setTimeout(evaluateNow, 0);
    }
  }

  const ready = createHdfeModule().then((module) => {
    open(module);
    base = evaluateChanges({});
    buildPage();
    fromAddress();
    busy = true;
    evaluateNow();
    window.hdfe.readyMilliseconds = performance.now() - started;
  }).catch((e) => {
    document.body.append(element('p', { id: 'status', class: 'stopped' }, 'The page cannot evaluate: ' + e.message));
    throw e;
  });

  window.hdfe = {
    ready,
    evaluations: 0,
    // A promise of {figures, limits, stop, schedules, certification} under
    // the study table's column names; `changes` maps study keys to values
    // (texts, numbers, or lists of ratios); certification is false when a
    // load key sets a load. The page's own variant is not touched.
    evaluate(changes) {
      return ready.then(() => {
        const r = evaluateChanges(changes || {});
        return { figures: r.figures, limits: r.limits, stop: r.stop, schedules: r.schedules,
          certification: r.certification };
      });
    },
    // The page's variant, and the base vehicle's values of every study key
    // (as the study table shows them).
    variant: () => Object.assign({}, variant),
    baseValues: () => Object.assign({}, vehicle.values),
  };
  window.addEventListener('hashchange', () => {
    if (!vehicle) return;
    const wanted = new URLSearchParams(location.hash.replace(/^#/, '')).toString();
    if (wanted === new URLSearchParams(Object.entries(variant)).toString()) return;
    toBase();
    fromAddress();
    changed();
  });
}());
