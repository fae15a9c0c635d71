// The studio's page: everything it shows comes from the session's commands;
// the paradigm's parameters and methods come from its catalogue.
import { call, callBinary, el, formatNumber, showSvg, download } from './api.js';
import { HeatMap } from './heatmap.js';

const $ = (id) => document.getElementById(id);
const GENERAL = { type: 1, index: 0 };
const TYPE_NAMES = { 1: 'General', 8: 'Layer', 16: 'Tract', 32: 'Node', 64: 'Connection' };

const state = {
  info: null,
  network: null,
  selected: GENERAL,
  sets: [],
  run: null,
  tract: null,        // the tract shown as a heat map
  cell: null,
  lastCurve: 0,
  lastDiagram: 0,
  changes: -1,
  wasRunning: false,
};

// Objects compared by value, whatever the order of their keys.
function canonical(v) {
  if (Array.isArray(v)) return v.map(canonical);
  if (v && typeof v === 'object') return Object.fromEntries(Object.keys(v).sort().map((k) => [k, canonical(v[k])]));
  return v;
}
function same(a, b) { return JSON.stringify(canonical(a)) === JSON.stringify(canonical(b)); }

function say(message, kind = '') {
  const status = $('status');
  status.textContent = message;
  status.className = kind;
}

// Runs a command and reports its failure in the status line.
async function attempt(command, fields, done) {
  try {
    const answer = await call(command, fields);
    if (answer.warning) say(answer.warning, 'error');
    else if (done) say(done, 'ok');
    return answer;
  } catch (e) {
    say(e.message, 'error');
    return null;
  }
}

// ---- the catalogue

function generalEntries() {
  const general = state.info.catalogue.find((t) => t.type === 1);
  return general ? general.entries : [];
}

// The framework's insertion numbers: 3 inserts a layer, 4 a tract; 9 and 10
// delete the active layer or tract.
function methodByMeta(meta) {
  return generalEntries().find((e) => e.method && e.meta === meta);
}

// ---- refreshing

async function refresh() {
  const network = await attempt('network');
  if (!network) return;
  state.network = network;
  state.changes = network.changes;
  $('undo').disabled = network.history.undo === 0;
  $('redo').disabled = network.history.redo === 0;
  $('undo').title = network.history.undo ? `Undo: ${network.history.undoLabel} (Ctrl+Z)` : 'Nothing to undo';
  $('redo').title = network.history.redo ? `Redo: ${network.history.redoLabel} (Ctrl+Y)` : 'Nothing to redo';
  $('file').textContent = network.file ? `${network.file}${network.unsaved ? ' •' : ''}` : (network.unsaved ? 'not saved •' : '');
  $('save').disabled = !network.file;
  $('save').textContent = network.file ? `Save to ${network.file.split('/').pop()}` : 'Save';
  $('compare').disabled = !network.reference;
  $('welcome').hidden = network.layers.length > 0;
  fillLayerChoices();
  $('tract-buttons').replaceChildren(...network.tracts.map((t) => {
    const from = network.layers.find((l) => l.slot === t.from);
    const to = network.layers.find((l) => l.slot === t.to);
    const b = el('button', { class: 'small tract-button', text: `${from ? from.name : t.from} → ${to ? to.name : t.to}` });
    b.addEventListener('click', () => select(t.object));
    return b;
  }));
  if (!network.tracts.length) $('tract-buttons').replaceChildren(el('span', { class: 'muted', text: 'no tracts yet' }));
  await Promise.all([drawTree(), drawDiagram(), refreshPatterns()]);
  const exists = await call('object', { object: state.selected }).catch(() => null);
  if (!exists) state.selected = GENERAL;
  await showObject(state.selected);
  if (state.tract) {
    const still = network.tracts.find((t) => same(t.object, state.tract));
    if (still) await showTract(state.tract);
    else { state.tract = null; $('tract-card').hidden = true; }
  }
  $('regions-card').hidden = !(network.trainable && network.inputs === 2);
  if (!$('regions-card').hidden) drawRegions();
}

function fillLayerChoices() {
  for (const id of ['tract-from', 'tract-to']) {
    const select = $(id);
    const keep = select.value;
    select.replaceChildren(...state.network.layers.map((l) => el('option', { value: l.slot, text: `${l.name} (${l.nodes})` })));
    if ([...select.options].some((o) => o.value === keep)) select.value = keep;
  }
  const layers = state.network.layers;
  if (layers.length >= 2 && $('tract-from').value === $('tract-to').value) {
    // The next connection a chain needs: the last layer without an outgoing tract to the one after it.
    $('tract-from').value = layers[layers.length - 2].slot;
    $('tract-to').value = layers[layers.length - 1].slot;
  }
}

// ---- the object tree

function objectLabel(item) { return item.name; }

async function drawTree() {
  const tree = $('tree');
  const root = treeItem({ object: GENERAL, name: 'General', type: 1 }, true);
  tree.replaceChildren(root);
  await expand(root, GENERAL, 0);
}

function treeItem(item, open = false) {
  const li = el('li');
  const twist = el('span', { class: 'twist', text: item.type === 64 ? '' : (open ? '▾' : '▸') });
  const label = el('span', { class: 'item', text: objectLabel(item) });
  if (same(item.object, state.selected)) label.classList.add('selected');
  label.addEventListener('click', () => select(item.object));
  li.append(twist, label);
  li.dataset.object = JSON.stringify(canonical(item.object));
  if (item.type !== 64) {
    twist.addEventListener('click', async () => {
      const sub = li.querySelector(':scope > ul');
      if (sub) { sub.remove(); twist.textContent = '▸'; return; }
      twist.textContent = '▾';
      await expand(li, item.object, 0);
    });
  }
  return li;
}

async function expand(li, object, offset, group) {
  const answer = await attempt('children', { parent: object, offset, limit: 100 });
  if (!answer) return;
  let ul = li.querySelector(':scope > ul');
  if (!ul) { ul = el('ul'); li.append(ul); }
  for (const g of answer.groups) {
    if (group !== undefined && g.type !== group) continue;
    if (offset === 0 && g.total > 20) {
      ul.append(el('li', { class: 'count', text: `${g.total} ${g.name.toLowerCase()}s` }));
    }
    for (const item of g.items) ul.append(treeItem(item));
    const shown = g.offset + g.items.length;
    if (shown < g.total) {
      const more = el('li', { class: 'more', text: `show more (${shown} of ${g.total})` });
      more.addEventListener('click', async () => { more.remove(); await expand(li, object, shown, g.type); });
      ul.append(more);
    }
  }
}

async function select(object) {
  state.selected = object;
  document.querySelectorAll('.tree .item.selected').forEach((n) => n.classList.remove('selected'));
  document.querySelectorAll('.tree li').forEach((li) => {
    if (li.dataset.object === JSON.stringify(canonical(object))) li.querySelector(':scope > .item').classList.add('selected');
  });
  // A tract's heat map first: it is what the click asked to see.
  if (object.type === 16) await showTract(object);
  await showObject(object);
}

// ---- the selected object's form and actions

function inputFor(p) {
  if (p.kind === 'boolean') return el('input', { type: 'checkbox', checked: p.value === true, disabled: p.readOnly });
  if (p.kind === 'text') return el('input', { type: 'text', value: p.value ?? '', disabled: p.readOnly });
  if (p.kind === 'none') return el('span', { class: 'muted', text: '(no value)' });
  const attributes = { type: 'number', step: p.kind === 'long' ? '1' : 'any', value: p.value ?? '', disabled: p.readOnly };
  if (p.ranged) { attributes.min = p.low; attributes.max = p.high; }
  return el('input', attributes);
}

function readInput(p, input) {
  if (p.kind === 'boolean') return input.checked;
  if (p.kind === 'text') return input.value;
  return Number(input.value);
}

async function showObject(object) {
  const answer = await attempt('object', { object });
  if (!answer) return;
  $('object-title').textContent = `${answer.typeName}: ${answer.name}`;
  $('object-name').value = answer.customName ? answer.name : '';
  $('object-name').placeholder = answer.defaultName || 'a name of your own';
  const form = el('div', { class: 'form' });
  for (const p of answer.parameters) {
    const input = inputFor(p);
    input.title = p.description;
    input.dataset.name = p.name;
    form.append(el('label', { text: p.name, title: p.description }), input);
    const notes = [];
    if (p.readOnly) notes.push('kept by the paradigm');
    if (p.ranged) notes.push(`${formatNumber(p.low)} to ${formatNumber(p.high)}`);
    if (notes.length) form.append(el('span', { class: 'note', text: notes.join(', ') }));
    if (!p.readOnly && p.kind !== 'none') {
      input.addEventListener('change', async () => {
        const result = await attempt('set', { object, number: p.number, value: readInput(p, input) },
          `${p.name} of ${answer.name} set`);
        input.classList.toggle('refused', !result);
        input.classList.toggle('changed', !!result);
        if (result) {
          if (p.kind === 'boolean') input.checked = result.value === true; else input.value = result.value;
          await afterValueChange(object);
        }
      });
    }
  }
  if (!answer.parameters.length) form.append(el('span', { class: 'muted', text: 'This object has no values.' }));
  $('object-form').replaceChildren(form);
  const methods = [...answer.methods.map((m) => ({ ...m, own: true })), ...answer.generalMethods];
  $('object-methods').replaceChildren(...methods.map((m) => methodRow(m, answer)));
  if (!methods.length) $('object-methods').replaceChildren(el('span', { class: 'muted', text: 'No actions.' }));
}

function methodRow(m, answer) {
  const row = el('div', { class: 'method' });
  const inputs = (m.arguments || []).map((a) => {
    const input = inputFor({ ...a, readOnly: false });
    input.title = a.description;
    return [a, input];
  });
  const target = answer.object;
  const button = el('button', { text: m.name, title: m.description, disabled: !m.enabled });
  button.addEventListener('click', async () => {
    const args = {};
    for (const [a, input] of inputs) args[a.name] = readInput(a, input);
    const fields = { number: m.number, arguments: args };
    if (m.own) fields.type = target.type;
    if (!same(target, GENERAL)) fields.object = target;
    const result = await attempt('method', fields, `${m.name} done`);
    if (result) await refresh();
  });
  row.append(button);
  for (const [a, input] of inputs) row.append(el('label', { class: 'muted', text: a.name }), input);
  row.append(el('span', { class: 'desc', text: m.description + (same(target, GENERAL) ? '' : ` — acts on ${answer.name}`) }));
  return row;
}

async function afterValueChange(object) {
  const network = await call('network').catch(() => null);
  if (network) {
    $('undo').disabled = network.history.undo === 0;
    $('redo').disabled = network.history.redo === 0;
    state.changes = network.changes;
  }
  if (state.tract && object.type === 64) await showTract(state.tract);
  drawDiagram();
}

// ---- building

async function addLayer() {
  const m = methodByMeta(3);
  if (!m) return say('The paradigm has no way to insert a layer.', 'error');
  const args = {};
  const [w, h] = m.arguments || [];
  if (w) args[w.name] = Number($('layer-width').value);
  if (h) args[h.name] = Number($('layer-height').value);
  const result = await attempt('method', { number: m.number, arguments: args }, 'Layer added');
  if (result) await refresh();
}

function layerObject(slot) { return { type: 8, index: Number(slot), parent: GENERAL }; }

async function addTract() {
  const m = methodByMeta(4);
  if (!m) return say('The paradigm has no way to insert a tract.', 'error');
  const from = $('tract-from').value;
  const to = $('tract-to').value;
  if (from === '' || to === '') return say('Add two layers first.', 'error');
  const object = { type: 16, index: 0, toLayer: layerObject(to), fromLayer: layerObject(from) };
  const result = await attempt('method', { number: m.number, object }, `Connected layer ${from} to layer ${to}`);
  if (result) await refresh();
}

async function deleteSelected() {
  const object = state.selected;
  const m = methodByMeta(object.type === 8 ? 9 : object.type === 16 ? 10 : -1);
  if (!m) return say('Select a layer or a tract in the tree to delete it.', 'error');
  const result = await attempt('method', { number: m.number, object }, `${m.name} done`);
  if (result) { state.selected = GENERAL; await refresh(); }
}

// ---- pictures

async function drawDiagram(note) {
  state.lastDiagram = performance.now();
  const answer = await call('picture', { kind: 'network', note: note || '' }).catch((e) => ({ error: e.message }));
  if (answer.svg) showSvg($('diagram'), answer.svg);
  else $('diagram').replaceChildren(el('span', { class: 'muted', text: answer.error }));
}

async function drawCurve() {
  state.lastCurve = performance.now();
  const answer = await call('picture', { kind: 'curve' }).catch(() => null);
  if (answer) showSvg($('curve'), answer.svg);
}

async function drawRegions() {
  const fields = { kind: 'regions', resolution: 40 };
  const set = $('train-set').value;
  if (set) fields.set = Number(set);
  const answer = await call('picture', fields).catch(() => null);
  if (answer) showSvg($('regions'), answer.svg);
}

// ---- heat maps

const heat = new HeatMap($('heat'),
  (cell) => { $('cell-info').textContent = `to node ${cell.row}, from node ${cell.column}: ${formatNumber(cell.value, 17)}`; },
  (cell) => pickCell(cell));

async function showTract(object) {
  const t0 = performance.now();
  const difference = $('difference').checked;
  let answer;
  try {
    answer = await callBinary('tract', { object, difference });
  } catch (e) {
    say(e.message, 'error');
    return;
  }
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
  $('heat-scale').textContent = `${formatNumber(answer.low)} … ${formatNumber(answer.high)}` +
    `  (blue negative, red positive) — drawn in ${Math.round(performance.now() - t0)} ms`;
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

async function setCell() {
  const answer = state.tractAnswer;
  const cell = state.cell;
  if (!answer || !cell) return;
  const object = { ...answer.cell.object, toNode: cell.row, fromNode: cell.column };
  const result = await attempt('set', { object, number: answer.cell.number, value: Number($('cell-value').value) },
    `Weight from node ${cell.column} to node ${cell.row} set`);
  if (result) {
    heat.setCell(cell.row, cell.column, result.value);
    $('cell-value').value = result.value;
    await afterValueChange(state.selected);
  }
}

// ---- patterns

async function refreshPatterns() {
  const answer = await attempt('patterns');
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
      ? el('span', { class: 'muted', text: `${s.patterns} patterns${s.targets ? '' : ', no targets'}` })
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

function fillForwardIndex() {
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

async function loadPatternFiles(files) {
  for (const file of files) {
    const text = await file.text();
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
      } else if (added) {
        say(`${file.name}: ${added.error}`, 'error');
      }
    }
  }
}

async function forward() {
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

// ---- training

function settings() {
  const number = (id) => ($(id).value === '' ? null : Number($(id).value));
  const s = {
    trainSet: number('train-set'),
    testSet: $('test-set').value === '' ? null : Number($('test-set').value),
    eta: number('eta'),
    alpha: number('alpha'),
    goal: number('goal'),
    epochs: number('epochs') ?? 0,
    shuffle: $('shuffle').checked,
    patience: number('patience') ?? 0,
  };
  if (s.trainSet === null) delete s.trainSet;
  return s;
}

async function train(action) {
  if ((action === 'start' || action === 'step') && !$('train-set').value) {
    return say('Load a pattern file to train on first.', 'error');
  }
  const fields = { action };
  if (action === 'start' || action === 'step') fields.settings = settings();
  const answer = await attempt('train', fields);
  if (answer) showRun(answer.run);
}

function showRun(run) {
  // Answers and events may cross: an older state never replaces a newer one.
  if (state.run && run.sequence < state.run.sequence) return;
  state.run = run;
  const running = run.state === 'running';
  $('train-start').disabled = running;
  $('train-step').disabled = running;
  $('train-pause').disabled = !running;
  $('train-stop').disabled = !(running || run.state === 'paused');
  $('train-start').textContent = run.state === 'paused' ? '▶ Resume' : '▶ Train';
  const parts = [];
  if (run.state === 'idle') parts.push('Not trained yet.');
  else {
    parts.push(`${run.state}`, `epoch ${run.epoch}`, `error ${formatNumber(run.error)}`);
    if (run.testError !== null) parts.push(`test ${formatNumber(run.testError)}`);
    if (running) parts.push(`${formatNumber(run.epochsPerSecond, 3)} epochs/s`);
    if (run.reason) parts.push(`— ${run.reason}`);
  }
  $('train-status').textContent = parts.join('  ');
  $('train-status').dataset.state = run.state;
  if (run.evaluation && !running) showEvaluation(run.evaluation);
}

function showEvaluation(evaluation) {
  const blocks = [];
  for (const [which, e] of Object.entries(evaluation)) {
    const lines = [
      ['patterns', e.patterns],
      ['summed squared error', formatNumber(e.sumSquaredError)],
      ['mean squared error', formatNumber(e.meanSquaredError)],
    ];
    if (e.classification) lines.push(['correct', `${e.correct} of ${e.patterns} (${formatNumber(100 * e.accuracy, 4)}%)`]);
    const summary = el('table', {}, ...lines.map(([k, v]) => el('tr', {}, el('th', { text: k }), el('td', { text: v }))));
    const block = el('div', {}, el('h3', { text: `${which === 'train' ? 'Training' : 'Test'} set: ${e.name}` }), summary);
    if (e.classification && e.confusion && e.confusion.length) {
      const head = el('tr', {}, el('th', { text: 'target \\ predicted' }), ...e.confusion.map((_, k) => el('th', { text: k })));
      const rows = e.confusion.map((row, k) => el('tr', {}, el('th', { text: k }), ...row.map((n) => el('td', { text: n }))));
      block.append(el('h3', { text: 'Confusion matrix' }), el('div', { class: 'table-wrap' }, el('table', { class: 'confusion' }, head, ...rows)));
    }
    blocks.push(block);
  }
  $('evaluation').className = '';
  $('evaluation').replaceChildren(...blocks);
}

function listen() {
  const events = new EventSource('/api/events');
  events.onmessage = (message) => {
    const event = JSON.parse(message.data);
    const run = event.state;
    if (!run || run.state === undefined) return;
    showRun(run);
    const now = performance.now();
    const running = run.state === 'running';
    // The curve twice a second and the diagram every two: the numbers above
    // come with every event, and the browser leaves the training its time.
    if (running && now - state.lastCurve > 500) drawCurve();
    if (running && now - state.lastDiagram > 2000) {
      drawDiagram();
      if (!$('regions-card').hidden) drawRegions();
    }
    if (state.wasRunning && !running) {
      // Paused or ended: everything shown again from the network.
      drawCurve();
      refresh();
    }
    state.wasRunning = running;
  };
  events.onerror = () => say('The connection to the studio was interrupted; it is tried again.', 'error');
  window.addEventListener('beforeunload', () => events.close());
}

// ---- files, history, compare

async function openDocument(file) {
  const text = await file.text();
  const answer = await attempt('open', { text, name: file.name }, `${file.name} opened`);
  if (answer) { state.selected = GENERAL; state.tract = null; $('tract-card').hidden = true; await refresh(); }
}

async function history(command) {
  const answer = await attempt(command, {}, command === 'undo' ? 'Undone' : 'Redone');
  if (answer) {
    say(`${command === 'undo' ? 'Undone' : 'Redone'}: ${answer.undone || answer.redone}`, 'ok');
    await refresh();
  }
}

async function compare() {
  const answer = await attempt('compare');
  if (!answer) return;
  const rows = [];
  for (const o of answer.objects) {
    for (const [name, v] of Object.entries(o.values)) {
      rows.push(el('tr', {}, el('td', { text: o.name }), el('td', { text: name }), el('td', { text: v.values }),
        el('td', { text: v.changed }), el('td', { text: formatNumber(v.largest) })));
    }
  }
  const head = el('tr', {}, ...['object', 'value', 'count', 'changed', 'largest change'].map((t) => el('th', { text: t })));
  $('comparison').replaceChildren(el('div', { class: 'table-wrap' }, el('table', {}, head, ...rows)),
    el('p', { class: 'hint', text: 'Select a tract and tick “changes since the reference” to see them as a heat map.' }));
}

function svgOf(id) { return $(id).dataset.svg; }

// ---- wiring

function wire() {
  $('undo').addEventListener('click', () => history('undo'));
  $('redo').addEventListener('click', () => history('redo'));
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.target.matches('input, select')) return;
    if (e.key === 'z') { e.preventDefault(); history('undo'); }
    if (e.key === 'y') { e.preventDefault(); history('redo'); }
  });
  $('new-network').addEventListener('click', async () => {
    if (await attempt('new', {}, 'A new, empty network (Undo brings the old one back)')) { state.selected = GENERAL; await refresh(); }
  });
  $('open-file').addEventListener('change', (e) => { if (e.target.files[0]) openDocument(e.target.files[0]); e.target.value = ''; });
  $('save').addEventListener('click', async () => {
    const answer = await attempt('save');
    if (answer) { say(`Saved to ${answer.saved}`, 'ok'); refresh(); }
  });
  $('add-layer').addEventListener('click', addLayer);
  $('add-tract').addEventListener('click', addTract);
  $('delete-selected').addEventListener('click', deleteSelected);
  $('set-seed').addEventListener('click', () => attempt('seed', { seed: Number($('seed').value) }, 'Seed set: the weights drawn next are reproducible'));
  $('rename').addEventListener('click', async () => {
    if (await attempt('rename', { object: state.selected, name: $('object-name').value }, 'Renamed')) refresh();
  });
  $('pattern-file').addEventListener('change', (e) => { loadPatternFiles([...e.target.files]); e.target.value = ''; });
  $('forward-set').addEventListener('change', fillForwardIndex);
  $('forward').addEventListener('click', forward);
  $('train-start').addEventListener('click', () => train('start'));
  $('train-pause').addEventListener('click', () => train('pause'));
  $('train-step').addEventListener('click', () => train('step'));
  $('train-stop').addEventListener('click', () => train('stop'));
  $('fields').addEventListener('change', () => state.tract && showTract(state.tract));
  $('difference').addEventListener('change', () => state.tract && showTract(state.tract));
  $('cell-set').addEventListener('click', setCell);
  $('cell-value').addEventListener('keydown', (e) => { if (e.key === 'Enter') setCell(); });
  $('mark').addEventListener('click', async () => {
    if (await attempt('mark', {}, 'The network as it is now is the reference')) $('compare').disabled = false;
  });
  $('compare').addEventListener('click', compare);
  $('tract-svg').addEventListener('click', async () => {
    if (!state.tract) return;
    const answer = await attempt('picture', { kind: 'tract', object: state.tract, fields: $('fields').checked, difference: $('difference').checked });
    if (answer) download('tract.svg', answer.svg, 'image/svg+xml');
  });
  document.querySelectorAll('.svg-download').forEach((b) => b.addEventListener('click', () => {
    const svg = svgOf(b.dataset.target);
    if (svg) download(`${b.dataset.target}.svg`, svg, 'image/svg+xml');
    else say('Nothing drawn yet.', 'error');
  }));
}

async function start() {
  wire();
  state.info = await attempt('info');
  if (!state.info) return;
  $('paradigm').textContent = `${state.info.paradigm.name} ${state.info.paradigm.version}`;
  await refresh();
  const status = await attempt('status');
  if (status) showRun(status.run);
  drawCurve();
  listen();
  say('Ready. Build a network in the middle, load patterns on the right, then train.');
}

start();
