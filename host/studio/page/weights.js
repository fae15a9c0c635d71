// A tract's weights as a heat map, and the pattern sets.
import { callBinary, decodeValues, el, formatNumber } from './api.js';
import { HeatMap } from './heatmap.js';
import { $, MAX_BODY_BYTES, readNumber, same, say, state } from './session.js';
import { afterValueChange, attempt, drawDiagram, drawMap, drawRegions, select } from './network.js';

// ---- heat maps

export const heat = new HeatMap($('heat'), $('heat-view'), {
  onHover: (cell) => { $('cell-info').textContent = `to node ${cell.row}, from node ${cell.column}: ${formatNumber(cell.value, 17)}`; },
  onPick: (cell) => pickCell(cell),
  onView: (v) => showHeatAxes(v),
});

// The axes say which nodes are in view, and the zoom how large a cell is.
function showHeatAxes(v) {
  if (v.fields) {
    $('heat-x').textContent = 'each tile: one to-node’s weights, laid out as its from-layer';
    $('heat-y').textContent = `to-nodes 0 … ${v.rows - 1}, tile by tile`;
  } else {
    $('heat-x').textContent = `from nodes ${Math.max(0, v.left)}–${Math.max(0, v.right)} of ${v.columns} →`;
    $('heat-y').textContent = `to nodes ${Math.max(0, v.top)}–${Math.max(0, v.bottom)} of ${v.rows} →`;
  }
  const size = v.zoom >= 1 ? `a cell is ${formatNumber(v.zoom, 3)} px` : `${formatNumber(1 / v.zoom, 2)} cells to a pixel`;
  $('heat-zoom').textContent = size + (v.zoom < 4 ? ': click the map to zoom in there, then click a cell' : '');
}

export function tractFields(object) { return { object, difference: $('difference').checked }; }

export async function showTract(object, given) {
  const t0 = performance.now();
  const difference = $('difference').checked;
  let answer;
  try {
    answer = given && given.base64 !== undefined ? { ...given, values: decodeValues(given.base64) }
      : await callBinary('tract', tractFields(object));
  } catch (e) {
    say(e.message, 'error');
    return;
  }
  // Another tract, or a card that was hidden, starts fitted; the same tract
  // again (after an edit) keeps the zoom the user chose.
  const refit = $('tract-card').hidden || !state.tract || !same(state.tract, object);
  state.tract = object;
  state.tractAnswer = answer;
  const values = answer.values;
  const from = state.network.layers.find((l) => l.slot === object.fromLayer.index);
  const grid = from && from.height > 1;
  $('fields').disabled = !grid;
  if (!grid) $('fields').checked = false;
  heat.show(values, answer.rows, answer.columns,
    { fields: $('fields').checked, fromWidth: from ? from.width : 0, fromHeight: from ? from.height : 0 });
  $('tract-card').hidden = false;
  $('tract-title').textContent = `${difference ? 'Changes of' : 'Weights of'} ${answer.name}: ${answer.rows} × ${answer.columns}`;
  if (refit) heat.fit();
  $('heat-low').textContent = formatNumber(-heat.limit, 3);
  $('heat-high').textContent = formatNumber(heat.limit, 3);
  $('heat-scale').textContent = `weights from ${formatNumber(answer.low)} to ${formatNumber(answer.high)}; ` +
    `blue negative, white zero, red positive — drawn in ${Math.round(performance.now() - t0)} ms`;
  $('cell-edit').hidden = true;
  $('cell-info').textContent = 'Point at a cell to see its weight; click it to change it.';
}

function pickCell(cell) {
  const answer = state.tractAnswer;
  if (!answer || answer.difference) return;
  state.cell = cell;
  $('cell-edit').hidden = false;
  $('cell-label').textContent = `${answer.cell.parameter} from node ${cell.column} to node ${cell.row}:`;
  $('cell-value').value = cell.value;
  $('cell-value').focus();
}

export async function setCell() {
  const answer = state.tractAnswer;
  const cell = state.cell;
  if (!answer || !cell) return;
  const object = { ...answer.cell.object, toNode: cell.row, fromNode: cell.column };
  const read = readNumber($('cell-value'), 'The weight');
  if (read.error) {
    say(`${read.error}; it stays ${formatNumber(cell.value, 17)}.`, 'error');
    $('cell-value').value = cell.value;
    return;
  }
  const result = await attempt('set', { object, number: answer.cell.number, value: read.value, inHeatMap: true },
    `Weight from node ${cell.column} to node ${cell.row} set`);
  if (result) {
    heat.setCell(cell.row, cell.column, result.value);
    $('cell-value').value = result.value;
    await afterValueChange(state.selected);
  }
}

// ---- patterns

export async function refreshPatterns(given) {
  const answer = given ? { sets: given } : await attempt('patterns');
  if (!answer) return;
  state.sets = answer.sets;
  const list = $('sets');
  list.replaceChildren(...answer.sets.map((s) => {
    const name = el('span', { class: 'name', text: s.name, title: 'Show the patterns' });
    name.addEventListener('click', () => showPatterns(s.id, 0));
    const remove = el('button', { class: 'small', text: '✕', title: 'Remove this set' });
    remove.addEventListener('click', async () => { if (await attempt('removePatterns', { set: s.id })) refreshPatterns(); });
    // A set waits, without alarm, for a network with an input and an output layer.
    const waiting = !s.fits && state.network && !state.network.trainable;
    const detail = s.fits
      ? el('span', { class: s.warning ? 'bad' : 'muted', title: s.warning || '',
        text: `${s.patterns} patterns${s.targets ? '' : s.labels ? ', labels' : ', no targets'}${s.warning ? ` — warning: ${s.warning}` : ''}` })
      : el('span', { class: waiting ? 'muted' : 'bad', text: waiting ? 'ready once the network has its layers and tracts' : s.error, title: s.error });
    return el('li', {}, name, detail, remove);
  }));
  const usable = answer.sets.filter((s) => s.fits);
  for (const [id, blank] of [['train-set', false], ['test-set', true], ['forward-set', false]]) {
    const select = $(id);
    const keep = select.value;
    const options = usable.map((s) => el('option', { value: s.id, text: s.name }));
    if (blank) options.unshift(el('option', { value: '', text: '(none)' }));
    select.replaceChildren(...options);
    if ([...select.options].some((o) => o.value === keep)) select.value = keep;
  }
  fillForwardIndex();
}

export function fillForwardIndex() {
  const set = state.sets.find((s) => String(s.id) === $('forward-set').value);
  const select = $('forward-index');
  const keep = select.value;
  const n = set ? Math.min(set.patterns, 1000) : 0;
  select.replaceChildren(...Array.from({ length: n }, (_, i) => el('option', { value: i, text: `pattern ${i + 1}` })));
  if ([...select.options].some((o) => o.value === keep)) select.value = keep;
}

async function showPatterns(set, offset) {
  const answer = await attempt('patternRows', { set, offset, limit: 100 });
  if (!answer) return;
  const width = answer.rows.length ? answer.rows[0].inputs.length : 0;
  const targets = answer.rows.length ? answer.rows[0].targets.length : 0;
  const head = el('tr', {}, el('th', { text: 'line' }),
    ...Array.from({ length: width }, (_, i) => el('th', { text: `in ${i}` })),
    ...Array.from({ length: targets }, (_, i) => el('th', { text: `target ${i}` })));
  const rows = answer.rows.map((r) => el('tr', {}, el('td', { text: r.line }),
    ...r.inputs.map((v) => el('td', { text: formatNumber(v) })),
    ...r.targets.map((v) => el('td', { text: formatNumber(v) }))));
  const table = el('table', {}, head, ...rows);
  const wrap = el('div', { class: 'table-wrap' }, table);
  const nav = el('div', { class: 'row small' },
    el('span', { class: 'muted', text: `patterns ${offset + 1} to ${offset + answer.rows.length} of ${answer.total}` }));
  if (offset > 0) nav.append(el('button', { class: 'small', text: '◀', onclick: () => showPatterns(set, Math.max(0, offset - 100)) }));
  if (offset + answer.rows.length < answer.total) nav.append(el('button', { class: 'small', text: '▶', onclick: () => showPatterns(set, offset + 100) }));
  $('pattern-table').replaceChildren(nav, wrap);
}

// Whether a file is a CSV file with a header, which is prepared as norvel
// prepare prepares it, rather than a pattern file of numbers.
function hasHeader(text) {
  const first = text.replace(/^\uFEFF/, '').split(/\r?\n/).find((l) => l.trim() !== '' && !l.trim().startsWith('#'));
  return first !== undefined && first.split(/[,;\t ]+/).some((f) => f.trim() !== '' && !Number.isFinite(Number(f)));
}

// The CSV file's columns first, to choose the target; then its parts become
// pattern sets, and the preparation is shown (names as text, whatever they hold).
async function offerPreparation(file, text) {
  const answer = await attempt('prepare', { name: file.name, text });
  if (!answer) return;
  const target = el('select', { id: 'prepare-target', title: 'The column the network learns' },
    ...answer.columns.map((c) => el('option', { value: c.name,
      text: `${c.name} (${c.kind === 'number' ? 'numbers' : 'categories'}, first ${c.first})` })));
  target.value = answer.columns[answer.columns.length - 1].name;
  const split = el('input', { type: 'number', id: 'prepare-split', value: '0.7', min: '0', max: '0.95', step: '0.05',
    title: 'The training part’s share; the rest is the test set (0: no test set)' });
  const summary = el('div', { id: 'prepare-summary', class: 'small' });
  const go = el('button', { id: 'prepare-go', text: 'Prepare' });
  go.addEventListener('click', async () => {
    const request = { name: file.name, text, target: target.value, seed: 1 };
    const share = Number(split.value);
    if (share > 0 && share < 1) request.split = share;
    const prepared = await attempt('prepare', request, `${file.name} prepared`);
    if (!prepared) return;
    await refreshPatterns(prepared.sets);
    const p = prepared.preparation;
    const lines = [
      `${prepared.rows} rows${prepared.dropped ? `, ${prepared.dropped} left out` : ''}; ` +
        `${prepared.inputWidth} inputs from ${p.inputs.map((i) => i.column).join(', ')}`,
      p.target.kind === 'class'
        ? `target ${p.target.column}: ${p.target.classes.length} classes: ${p.target.classes.join(', ')}`
        : `target ${p.target.column}: a number from ${p.target.minimum} to ${p.target.maximum}, learnt as 0.1 to 0.9`,
      `a network for it has ${prepared.inputWidth} inputs and ${prepared.outputWidth} outputs`,
      ...prepared.notes];
    summary.replaceChildren(...lines.map((l) => el('div', { text: l })));
    if (prepared.ids.train) $('train-set').value = prepared.ids.train;
    if (prepared.ids.test) $('test-set').value = prepared.ids.test;
  });
  const panel = $('prepare-panel');
  panel.replaceChildren(el('div', { class: 'row small' }, el('span', { text: `${file.name}: learn` }), target,
    el('span', { text: 'training share' }), split, go), summary);
  panel.hidden = false;
}

export async function loadPatternFiles(files) {
  for (const file of files) {
    if (file.size > MAX_BODY_BYTES) {
      say(`${file.name} is ${formatNumber(file.size / 1048576, 3)} MiB: the studio takes pattern files up to 64 MiB. ` +
        'Train on it with norvel train instead.', 'error');
      continue;
    }
    const text = await file.text();
    if (hasHeader(text)) {
      await offerPreparation(file, text);
      continue;
    }
    const answer = await attempt('addPatterns', { name: file.name, text }, `${file.name} loaded`);
    if (answer) {
      await refreshPatterns();
      const added = answer.sets.find((s) => s.id === answer.id);
      if (added && added.fits) {
        $('train-set').value = added.id;
        $('forward-set').value = added.id;
        fillForwardIndex();
        showPatterns(added.id, 0);
        if (!$('regions-card').hidden) drawRegions();
        if (!$('map-card').hidden) drawMap();
      } else if (added) {
        say(`${file.name}: ${added.error}`, 'error');
      }
      if (added && added.warning) say(`Warning: ${added.warning}`, 'error');
    }
  }
}

export async function forward() {
  const set = $('forward-set').value;
  if (!set) return say('Load a pattern file first.', 'error');
  const index = Number($('forward-index').value || 0);
  const answer = await attempt('forward', { set: Number(set), index });
  if (!answer) return;
  const outputs = answer.outputs.map((v) => formatNumber(v, 4)).join(', ');
  const targets = answer.targets.length ? ` (targets ${answer.targets.map((v) => formatNumber(v, 4)).join(', ')})` : '';
  $('forward-result').textContent = `outputs ${outputs}${targets}`;
  // Small layers' activations as numbers: a hidden layer's code at a glance.
  $('activations').replaceChildren(...answer.layers.filter((l) => l.values && l.count <= 16).map((l) => {
    const layer = state.network.layers.find((x) => x.slot === l.slot);
    return el('div', { class: 'layer-acts', 'data-slot': l.slot,
      text: `${layer ? layer.name : l.slot}: ${l.values.map((v) => formatNumber(v, 2)).join('  ')}` });
  }));
  await drawDiagram(`pattern ${index + 1}: outputs ${outputs}`);
}
