// The studio's page: everything it shows comes from the session's commands;
// the paradigm's parameters and methods come from its catalogue.
import { call, callBinary, decodeValues, el, formatNumber, showSvg, download, readableText } from './api.js';
import { HeatMap } from './heatmap.js';

const $ = (id) => document.getElementById(id);
// The object types' codes, as the session sends them (their names come
// from the session's table, info.types).
const TYPE = Object.freeze({ GENERAL: 1, LAYER: 8, TRACT: 16, NODE: 32, CONNECTION: 64 });
// The framework's numbers for the General methods that build and take
// apart (their "meta information"): how any paradigm's are found.
const META = Object.freeze({ INSERT_LAYER: 3, INSERT_TRACT: 4, DELETE_LAYER: 9, DELETE_TRACT: 10 });
const GENERAL = { type: TYPE.GENERAL, index: 0 };
// Commands that change the network: their answers carry the views the page
// shows (see shownViews), so that one request updates the page.
const CHANGING = new Set(['set', 'method', 'rename', 'undo', 'redo', 'open', 'new']);

// The largest request body the studio's server takes.
const MAX_BODY_BYTES = 64 * 1024 * 1024;

const state = {
  info: null,
  netName: null,      // NET's name, where Save writes
  documentName: null, // the network's own name: NET's, an opened file's, or none
  stale: false,       // the results shown belong to a network replaced since
  referenceStructure: null,
  closed: false,
  interrupted: false,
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
  views: null,        // the views the last changing command answered with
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

// What the page shows now, for a changing command to answer with.
function shownViews(command, fields) {
  const view = { network: true, diagram: { note: '' } };
  if (!$('regions-card').hidden) view.regions = regionsFields();
  if (command === 'set') {
    // A weight set in the heat map is drawn there already; one set in the
    // form is shown in the heat map from the answer.
    if (state.tract && fields.object.type === TYPE.CONNECTION && !fields.inHeatMap) view.tract = tractFields(state.tract);
    return view;
  }
  view.patterns = true;
  view.object = state.selected;
  view.children = GENERAL;
  if (state.tract) view.tract = tractFields(state.tract);
  return view;
}

// Runs a command and reports its failure in the status line.
async function attempt(command, fields = {}, done) {
  try {
    if (CHANGING.has(command)) {
      const { inHeatMap, ...rest } = fields;
      fields = { ...rest, view: shownViews(command, fields) };
    }
    const answer = await call(command, fields);
    if (CHANGING.has(command)) state.views = answer.views || null;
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
  const general = state.info.catalogue.find((t) => t.type === TYPE.GENERAL);
  return general ? general.entries : [];
}

function methodByMeta(meta) {
  return generalEntries().find((e) => e.method && e.meta === meta);
}

// ---- refreshing

// The views the last changing command answered with, each once; a view the
// session could not give is left out (and an object that is gone said so).
function takeViews() {
  const views = {};
  for (const [name, view] of Object.entries(state.views || {})) {
    const failed = view && typeof view === 'object' && !Array.isArray(view) && Object.keys(view).length === 1 && 'error' in view;
    if (failed) views[`${name}Failed`] = view.error;
    else views[name] = view;
  }
  state.views = null;
  return views;
}

// The network's summary: the header, the history, the building choices.
function showNetwork(network) {
  state.network = network;
  state.changes = network.changes;
  $('undo').disabled = network.history.undo === 0;
  $('redo').disabled = network.history.redo === 0;
  $('undo').title = network.history.undo ? `Undo: ${network.history.undoLabel} (Ctrl+Z)` : 'Nothing to undo';
  $('redo').title = network.history.redo ? `Redo: ${network.history.redoLabel} (Ctrl+Y)` : 'Nothing to redo';
  showNames(network);
  $('compare').disabled = !network.reference;
  $('welcome').hidden = network.layers.length > 0;
  showRates(network.rates || {});
  fillLayerChoices();
  $('tract-buttons').replaceChildren(...network.tracts.map((t) => {
    const from = network.layers.find((l) => l.slot === t.from);
    const to = network.layers.find((l) => l.slot === t.to);
    // A tract whose from-layer was deleted joins nothing until a layer fills its slot again.
    const text = t.joins === false ? `(empty slot ${t.from}) → ${to ? to.name : t.to}: no connections`
      : `${from ? from.name : t.from} → ${to ? to.name : t.to}`;
    const b = el('button', { class: 'small tract-button', text });
    if (t.joins === false) b.classList.add('empty-tract');
    b.addEventListener('click', () => select(t.object));
    return b;
  }));
  if (!network.tracts.length) $('tract-buttons').replaceChildren(el('span', { class: 'muted', text: 'no tracts yet' }));
}

// Everything shown again after a change: from the views its answer carried,
// asking the session only for what they do not hold.
async function refresh() {
  const views = takeViews();
  const network = views.network || await attempt('network');
  if (!network) return;
  showNetwork(network);
  await Promise.all([drawTree(views.children), drawDiagram(undefined, views.diagram), refreshPatterns(views.patterns)]);
  let form = views.object && same(views.object.object, state.selected) ? views.object : null;
  if (!form && !views.objectFailed) form = await call('object', { object: state.selected }).catch(() => null);
  if (!form) state.selected = GENERAL;
  await showObject(state.selected, form && same(form.object, state.selected) ? form : null);
  if (state.tract) {
    const still = network.tracts.find((t) => same(t.object, state.tract));
    if (still) await showTract(state.tract, views.tract);
    else { state.tract = null; $('tract-card').hidden = true; }
  }
  const regionsShown = !$('regions-card').hidden;
  $('regions-card').hidden = !(network.trainable && network.inputs === 2);
  if (!$('regions-card').hidden) drawRegions(regionsShown ? views.regions : undefined);
}

function baseName(path) { return path.split('/').pop(); }

// The network's own name beside NET's: after Open the network is the opened
// file's, and Save, which writes NET, says that it replaces NET's network.
function showNames(network) {
  if (state.netName === null && network.file) state.netName = baseName(network.file);
  if (state.documentName === null && state.netName && !state.replaced) state.documentName = state.netName;
  const own = state.documentName;
  const mark = network.unsaved ? ' •' : '';
  const header = own ? own : 'new network';
  $('file').textContent = network.file && own !== state.netName ? `${header} (Save writes ${network.file})${mark}` :
    network.file ? `${network.file}${mark}` : `${header}${mark}`;
  $('save').disabled = !network.file;
  if (!network.file) {
    $('save').textContent = 'Save';
    $('save').title = 'The studio was started without a file to save to: Download NNML gives the document instead';
  } else if (own === state.netName) {
    $('save').textContent = `Save to ${state.netName}`;
    $('save').title = `Write the network back to ${network.file}, whole or not at all`;
  } else {
    $('save').textContent = `Save over ${state.netName}`;
    $('save').title = `Write this network (${own || 'a new network'}) to ${network.file}, the file the studio was started with, replacing what it holds`;
  }
  $('download').setAttribute('download', own || 'network.nnml');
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

async function drawTree(given) {
  const tree = $('tree');
  const root = treeItem({ object: GENERAL, name: typeName(TYPE.GENERAL), type: TYPE.GENERAL }, true);
  tree.replaceChildren(root);
  await expand(root, GENERAL, 0, undefined, given);
}

function typeName(type) {
  const entry = state.info && state.info.types ? state.info.types.find((t) => t.type === type) : null;
  return entry ? entry.name : 'Object';
}

function treeItem(item, open = false) {
  const li = el('li');
  const twist = el('span', { class: 'twist', text: item.type === TYPE.CONNECTION ? '' : (open ? '▾' : '▸') });
  const label = el('span', { class: 'item', text: objectLabel(item) });
  if (same(item.object, state.selected)) label.classList.add('selected');
  label.addEventListener('click', () => select(item.object));
  li.append(twist, label);
  li.dataset.object = JSON.stringify(canonical(item.object));
  if (item.type !== TYPE.CONNECTION) {
    twist.addEventListener('click', async () => {
      const sub = li.querySelector(':scope > ul');
      if (sub) { sub.remove(); twist.textContent = '▸'; return; }
      twist.textContent = '▾';
      await expand(li, item.object, 0);
    });
  }
  return li;
}

async function expand(li, object, offset, group, given) {
  const answer = given || await attempt('children', { parent: object, offset, limit: 100 });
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
  if (object.type === TYPE.TRACT) await showTract(object);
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

// A number from a field: { value } or, for a field that holds none the
// studio can take (empty, not a number, beyond a double's range), { error }.
function readNumber(input, name) {
  const text = input.value.trim();
  if (input.validity && input.validity.badInput) return { error: `${name}: the field does not hold a number` };
  if (text === '') return { error: `${name} is empty: type a number` };
  const value = Number(text);
  if (!Number.isFinite(value)) return { error: `${name}: ${text} is not a number the studio can take (at most about 1.8e308)` };
  return { value };
}

function readInput(p, input) {
  if (p.kind === 'boolean') return { value: input.checked };
  if (p.kind === 'text') return { value: input.value };
  return readNumber(input, p.name);
}

async function showObject(object, given) {
  const answer = given || await attempt('object', { object });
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
      let current = p.value;
      input.addEventListener('change', async () => {
        const read = readInput(p, input);
        if (read.error) {
          // Refused here, with the reason; the value stays as it was.
          say(`${read.error}; ${p.name} of ${answer.name} stays ${formatNumber(current)}.`, 'error');
          input.value = current ?? '';
          input.classList.add('refused');
          input.classList.remove('changed');
          return;
        }
        const result = await attempt('set', { object, number: p.number, value: read.value },
          `${p.name} of ${answer.name} set`);
        if (result) current = result.value;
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
  // The object's own methods first; then General's, which act on the
  // network with this object as the paradigm's active object (one that
  // needs another kind of object refuses, saying so).
  const own = answer.methods.map((m) => ({ ...m, own: true }));
  const rows = own.map((m) => methodRow(m, answer));
  if (answer.generalMethods.length) {
    rows.push(el('h3', { class: 'methods-of', text: `The network's methods, with ${answer.name} as the active object` }));
    rows.push(...answer.generalMethods.map((m) => methodRow(m, answer)));
  }
  $('object-methods').replaceChildren(...rows);
  if (!rows.length) $('object-methods').replaceChildren(el('span', { class: 'muted', text: 'No actions.' }));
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
    for (const [a, input] of inputs) {
      const read = readInput(a, input);
      if (read.error) return say(`${m.name}: ${read.error}`, 'error');
      args[a.name] = read.value;
    }
    const fields = { number: m.number, arguments: args };
    if (m.own) fields.type = target.type;
    if (!same(target, GENERAL)) fields.object = target;
    const result = await attempt('method', fields, `${m.name} done`);
    if (result) await refresh();
  });
  row.append(button);
  for (const [a, input] of inputs) row.append(el('label', { class: 'muted', text: a.name }), input);
  const on = m.own ? (same(target, GENERAL) ? 'the network' : answer.name)
    : `the network, with ${answer.name} active`;
  row.append(el('span', { class: 'desc', text: `${m.description} — acts on ${on}` }));
  return row;
}

// After a value was set: the page from the set's own answer (one request).
async function afterValueChange(object) {
  const views = takeViews();
  const network = views.network || await call('network').catch(() => null);
  if (network) showNetwork(network);
  if (state.tract && object.type === TYPE.CONNECTION && views.tract) await showTract(state.tract, views.tract);
  drawDiagram(undefined, views.diagram);
  if (!$('regions-card').hidden) drawRegions(views.regions);
}

// ---- building

async function addLayer() {
  const m = methodByMeta(META.INSERT_LAYER);
  if (!m) return say('The paradigm has no way to insert a layer.', 'error');
  const args = {};
  const [w, h] = m.arguments || [];
  for (const [a, id] of [[w, 'layer-width'], [h, 'layer-height']]) {
    if (!a) continue;
    const read = readNumber($(id), `The layer's ${id === 'layer-width' ? 'width' : 'height'}`);
    if (read.error) return say(read.error, 'error');
    args[a.name] = read.value;
  }
  const result = await attempt('method', { number: m.number, arguments: args }, 'Layer added');
  if (result) await refresh();
}

function layerObject(slot) { return { type: TYPE.LAYER, index: Number(slot), parent: GENERAL }; }

async function addTract() {
  const m = methodByMeta(META.INSERT_TRACT);
  if (!m) return say('The paradigm has no way to insert a tract.', 'error');
  const from = $('tract-from').value;
  const to = $('tract-to').value;
  if (from === '' || to === '') return say('Add two layers first.', 'error');
  const existing = state.network.tracts.find((t) => String(t.from) === from && String(t.to) === to);
  if (existing) {
    return say(`${existing.name} connects these layers already: select it to change its weights, or delete it first.`, 'error');
  }
  const object = { type: TYPE.TRACT, index: 0, toLayer: layerObject(to), fromLayer: layerObject(from) };
  const result = await attempt('method', { number: m.number, object }, `Connected layer ${from} to layer ${to}`);
  if (result) await refresh();
}

async function deleteSelected() {
  const object = state.selected;
  const m = methodByMeta(object.type === TYPE.LAYER ? META.DELETE_LAYER : object.type === TYPE.TRACT ? META.DELETE_TRACT : -1);
  if (!m) return say('Select a layer or a tract in the tree to delete it.', 'error');
  const result = await attempt('method', { number: m.number, object }, `${m.name} done`);
  // What went with it, as the session counts it.
  if (result && result.removed) say(`${m.name}: ${result.removed}.`, 'ok');
  if (result) { state.selected = GENERAL; await refresh(); }
}

// ---- pictures

async function drawDiagram(note, given) {
  state.lastDiagram = performance.now();
  if (state.network && state.network.layers.length === 0) {
    $('diagram').replaceChildren(el('span', { class: 'muted', text: 'No layers yet: the diagram appears with the first layer.' }));
    delete $('diagram').dataset.svg;
    return;
  }
  if (given) return showSvg($('diagram'), given);
  const answer = await call('picture', { kind: 'network', note: note || '' }).catch((e) => ({ error: e.message }));
  if (answer.svg) showSvg($('diagram'), answer.svg);
  else $('diagram').replaceChildren(el('span', { class: 'muted', text: answer.error }));
}

async function drawCurve() {
  state.lastCurve = performance.now();
  if (state.stale) {
    $('curve').replaceChildren(el('span', { class: 'muted', text: 'No epochs yet: the curve of the next run is drawn here.' }));
    delete $('curve').dataset.svg;
    return;
  }
  const answer = await call('picture', { kind: 'curve' }).catch(() => null);
  if (answer) showSvg($('curve'), answer.svg);
}

function regionsFields() {
  const fields = { kind: 'regions', resolution: 40 };
  const set = $('train-set').value;
  if (set) fields.set = Number(set);
  return fields;
}

async function drawRegions(given) {
  if (given) return showSvg($('regions'), given);
  const answer = await call('picture', regionsFields()).catch(() => null);
  if (answer) showSvg($('regions'), answer.svg);
}

// ---- heat maps

const heat = new HeatMap($('heat'), $('heat-view'), {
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

function tractFields(object) { return { object, difference: $('difference').checked }; }

async function showTract(object, given) {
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

async function setCell() {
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

async function refreshPatterns(given) {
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
        text: `${s.patterns} patterns${s.targets ? '' : ', no targets'}${s.warning ? ` — warning: ${s.warning}` : ''}` })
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
    if (file.size > MAX_BODY_BYTES) {
      say(`${file.name} is ${formatNumber(file.size / 1048576, 3)} MiB: the studio takes pattern files up to 64 MiB. ` +
        'Train on it with norvel train instead.', 'error');
      continue;
    }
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
      if (added && added.warning) say(`Warning: ${added.warning}`, 'error');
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

// The rates are General's own Eta and Alpha: the panel shows them and sets
// them there, so that the form and the panel show the one value.
const RATES = [['eta', 'Eta'], ['alpha', 'Alpha']];

function showRates(rates) {
  for (const [id] of RATES) {
    const input = $(id);
    const known = rates[id] !== undefined;
    input.disabled = !known;
    if (known && document.activeElement !== input) input.value = rates[id];
  }
}

async function setRate(id, name) {
  const entry = generalEntries().find((e) => !e.method && e.name === name);
  if (!entry) return;
  const read = readNumber($(id), name);
  if (read.error) {
    say(`${read.error}; ${name} stays ${formatNumber(state.network.rates[id])}.`, 'error');
    showRates(state.network.rates);
    return;
  }
  const result = await attempt('set', { object: GENERAL, number: entry.number, value: read.value }, `${name} set`);
  if (!result) {
    if (state.network && state.network.rates) showRates(state.network.rates);
    return;
  }
  $(id).value = result.value;
  // General's form, where it is shown, holds the same value.
  const field = same(state.selected, GENERAL) ? document.querySelector(`#object-form input[data-name="${name}"]`) : null;
  if (field) field.value = result.value;
  await afterValueChange(GENERAL);
}

// The training panel's settings, or { error } for a field that holds no
// number (an empty goal alone means no goal).
function settings() {
  const s = {
    trainSet: $('train-set').value === '' ? null : Number($('train-set').value),
    testSet: $('test-set').value === '' ? null : Number($('test-set').value),
    shuffle: $('shuffle').checked,
    goal: null,
  };
  const fields = [['epochs', 'Epochs'], ['patience', 'Patience']];
  if ($('goal').value.trim() !== '' || ($('goal').validity && $('goal').validity.badInput)) fields.push(['goal', 'The goal error']);
  for (const [id, name] of fields) {
    const read = readNumber($(id), name);
    if (read.error) return { error: read.error };
    s[id] = read.value;
  }
  if (s.trainSet === null) delete s.trainSet;
  return s;
}

// Why there is nothing to train on, in words that say what to do.
function whyNoTrainingSet() {
  const network = state.network;
  if (network && network.layers.length === 0) return 'The network has no layers yet: add them under Build, then train.';
  if (network && !network.trainable) {
    return `This network cannot be trained: ${network.problem || 'it has no input and output layers'}. ` +
      'Change its layers or tracts (Undo takes the last change back).';
  }
  const unfit = state.sets.find((x) => !x.fits);
  if (unfit) return `${unfit.name} does not fit this network: ${unfit.error}. Load a pattern file that does.`;
  return 'Load a pattern file to train on first (Patterns, on the right).';
}

async function train(action) {
  if ((action === 'start' || action === 'step') && !$('train-set').value) {
    return say(whyNoTrainingSet(), 'error');
  }
  const fields = { action };
  if (action === 'start' || action === 'step') {
    fields.settings = settings();
    if (fields.settings.error) return say(`${fields.settings.error}; nothing was started.`, 'error');
  }
  const answer = await attempt('train', fields);
  if (answer) {
    // A run so short that no event finds it running still ends with the
    // curve and the network shown again.
    const ended = state.run && state.run.sequence > answer.run.sequence && state.run.state !== 'running';
    if (ended) {
      // Its end came before this answer: shown again now.
      drawCurve();
      refresh();
    } else if (answer.run.state === 'running') {
      state.wasRunning = true;
    }
    showRun(answer.run);
  }
}

function showRun(run) {
  // Answers and events may cross: an older state never replaces a newer one.
  if (state.run && run.sequence < state.run.sequence) return;
  state.run = run;
  const running = run.state === 'running';
  // What a run learns after a save is unsaved again: the header says so as it happens.
  if (state.network && run.unsaved && !state.network.unsaved) showNetwork({ ...state.network, unsaved: true });
  // A run's results stay with the network they came from.
  if (running) state.stale = false;
  if (state.stale) {
    $('train-start').disabled = false;
    $('train-step').disabled = false;
    $('train-pause').disabled = true;
    $('train-stop').disabled = true;
    $('train-start').textContent = '▶ Train';
    $('train-status').textContent = 'Not trained yet: this network has not been trained in the studio.';
    $('train-status').dataset.state = 'idle';
    return;
  }
  $('train-start').disabled = running;
  $('train-step').disabled = running;
  $('train-pause').disabled = !running;
  $('train-stop').disabled = !(running || run.state === 'paused');
  $('train-start').textContent = run.state === 'paused' ? '▶ Resume' : '▶ Train';
  const parts = [];
  if (run.state === 'idle') parts.push('Not trained yet.');
  else {
    parts.push(`${run.state}`, `epoch ${run.epoch}`, `epoch's summed error ${formatNumber(run.error)}`);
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
      ['summed squared error, now', formatNumber(e.sumSquaredError)],
      ['mean squared error, now', formatNumber(e.meanSquaredError)],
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
  blocks.push(el('p', { class: 'hint', text: 'These errors are of the network as it is now, every pattern run forward once. ' +
    'The status line gives the epoch’s error summed while the weights still changed; General’s TSE is the last pattern’s error alone.' }));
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
  // The studio's last word when it closes: what it saved.
  events.addEventListener('closed', (message) => {
    events.close();
    let notice = 'the studio has closed';
    try { notice = JSON.parse(message.data).notice || notice; } catch (e) { /* the default says it */ }
    closed(notice);
  });
  events.onopen = () => {
    if (!state.interrupted) return;
    state.interrupted = false;
    say('The connection to the studio is back.', 'ok');
    refresh();
  };
  events.onerror = async () => {
    if (state.closed) return;
    if (events.readyState === EventSource.CLOSED) {
      // Refused, not lost: the browser does not try again, and the server says why.
      const why = await streamRefusal();
      say(`${why}`, 'error');
      return;
    }
    state.interrupted = true;
    try {
      await fetch('/api', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"command":"status"}' });
      say('The connection to the studio was interrupted; trying again…', 'error');
    } catch (e) {
      say('The studio does not answer: it has closed, or this machine cannot reach it. ' +
        'Start norvel studio again and open the address it prints; this page tries again meanwhile.', 'error');
    }
  };
  window.addEventListener('beforeunload', () => events.close());
}

async function streamRefusal() {
  const stop = new AbortController();
  try {
    const response = await fetch('/api/events', { signal: stop.signal });
    if (response.ok) return 'The progress stream ended; reload this page to follow the training again.';
    const answer = await response.json().catch(() => ({}));
    return answer.error ? `${answer.error[0].toUpperCase()}${answer.error.slice(1)}.` :
      `The studio refused the progress stream (${response.status}); reload this page.`;
  } catch (e) {
    return 'The studio does not answer: start norvel studio again and open the address it prints.';
  } finally {
    stop.abort();
  }
}

// The studio has closed: the page says so and what was saved, and changes
// nothing more.
function closed(notice) {
  state.closed = true;
  const text = `${notice[0].toUpperCase()}${notice.slice(1)}. Start norvel studio again to go on.`;
  $('closed-banner').textContent = text;
  $('closed-banner').hidden = false;
  document.body.classList.add('closed');
  document.querySelectorAll('button, input, select').forEach((n) => { n.disabled = true; });
  $('download').removeAttribute('href');
  say(text, 'error');
}

// ---- files, history, compare

// After New or Open: nothing shown of the network before stays on screen.
function forgetResults() {
  state.stale = true;
  state.selected = GENERAL;
  state.tract = null;
  $('tract-card').hidden = true;
  $('forward-result').textContent = '';
  $('activations').replaceChildren();
  $('evaluation').className = 'muted';
  $('evaluation').textContent = 'Shown when training pauses or ends.';
  $('comparison').replaceChildren();
  if (state.run) showRun(state.run);
  drawCurve();
}

async function openDocument(file) {
  if (file.size > MAX_BODY_BYTES) {
    return say(`${file.name} is ${formatNumber(file.size / 1048576, 3)} MiB: the studio opens documents up to 64 MiB. ` +
      'Use norvel on the command line for larger ones.', 'error');
  }
  const text = await file.text();
  const answer = await attempt('open', { text, name: file.name }, `${file.name} opened`);
  if (answer) {
    state.documentName = file.name;
    state.replaced = true;
    forgetResults();
    await refresh();
  }
}

async function history(command) {
  const answer = await attempt(command, {}, command === 'undo' ? 'Undone' : 'Redone');
  if (answer) {
    say(`${command === 'undo' ? 'Undone' : 'Redone'}: ${answer.undone || answer.redone}`, 'ok');
    await refresh();
  }
}

// Layers by their node counts and tracts by their ends: what Compare needs
// to say whether two networks are alike.
function structureOf(network) {
  const out = {};
  for (const l of network.layers) out[l.name] = `${l.nodes} nodes`;
  for (const t of network.tracts) out[t.name] = 'a tract';
  return out;
}

function structureNotice(answer) {
  const differences = [];
  const now = structureOf(state.network);
  const before = state.referenceStructure;
  if (before) {
    for (const [name, what] of Object.entries(now)) {
      if (!(name in before)) differences.push(`${name} is new`);
      else if (before[name] !== what) differences.push(`${name} has ${what}, ${before[name]} in the reference`);
    }
    for (const name of Object.keys(before)) if (!(name in now)) differences.push(`${name} is gone`);
  } else {
    for (const o of answer.objects) {
      if (Object.values(o.values).some((v) => v.new > 0)) differences.push(`${o.name} has values the reference lacks`);
    }
  }
  if (!differences.length) return null;
  return el('p', { class: 'notice', text: 'These networks differ in structure, so only what both hold is compared: ' +
    `${differences.join('; ')}.` });
}

async function compare() {
  const answer = await attempt('compare');
  if (!answer) return;
  const notice = structureNotice(answer);
  const rows = [];
  for (const o of answer.objects) {
    for (const [name, v] of Object.entries(o.values)) {
      rows.push(el('tr', {}, el('td', { text: o.name }), el('td', { text: name }), el('td', { text: v.values }),
        el('td', { text: v.changed }), el('td', { text: v.new || 0 }), el('td', { text: formatNumber(v.largest) })));
    }
  }
  const head = el('tr', {}, ...['object', 'value', 'count', 'changed', 'new', 'largest change'].map((t) => el('th', { text: t })));
  $('comparison').replaceChildren(...(notice ? [notice] : []), el('div', { class: 'table-wrap' }, el('table', {}, head, ...rows)),
    el('p', { class: 'hint', text: 'Select a tract and tick “changes since the reference” to see them as a heat map.' }));
}

function svgOf(id) { return $(id).dataset.svg; }

// ---- wiring

function wire() {
  window.addEventListener('resize', () => document.querySelectorAll('.picture svg').forEach(readableText));
  $('undo').addEventListener('click', () => history('undo'));
  $('redo').addEventListener('click', () => history('redo'));
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.target.matches('input, select')) return;
    if (e.key === 'z') { e.preventDefault(); history('undo'); }
    if (e.key === 'y') { e.preventDefault(); history('redo'); }
  });
  $('new-network').addEventListener('click', async () => {
    if (await attempt('new', {}, 'A new, empty network (Undo brings the old one back)')) {
      state.documentName = null;
      state.replaced = true;
      forgetResults();
      await refresh();
    }
  });
  $('open-file').addEventListener('change', (e) => { if (e.target.files[0]) openDocument(e.target.files[0]); e.target.value = ''; });
  $('save').addEventListener('click', async () => {
    const answer = await attempt('save');
    if (answer) { say(`Saved to ${answer.saved}`, 'ok'); refresh(); }
  });
  $('add-layer').addEventListener('click', addLayer);
  $('add-tract').addEventListener('click', addTract);
  $('delete-selected').addEventListener('click', deleteSelected);
  $('set-seed').addEventListener('click', () => {
    const read = readNumber($('seed'), 'The seed');
    if (read.error) return say(read.error, 'error');
    return attempt('seed', { seed: read.value }, 'Seed set: the weights drawn next are reproducible');
  });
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
  for (const [id, name] of RATES) $(id).addEventListener('change', () => setRate(id, name));
  $('fields').addEventListener('change', () => state.tract && showTract(state.tract));
  $('difference').addEventListener('change', () => state.tract && showTract(state.tract));
  $('cell-set').addEventListener('click', setCell);
  $('heat-in').addEventListener('click', () => heat.zoomAt(2));
  $('heat-out').addEventListener('click', () => heat.zoomAt(0.5));
  $('heat-fit').addEventListener('click', () => heat.fit());
  $('cell-value').addEventListener('keydown', (e) => { if (e.key === 'Enter') setCell(); });
  $('mark').addEventListener('click', async () => {
    if (await attempt('mark', {}, 'The network as it is now is the reference')) {
      $('compare').disabled = false;
      state.referenceStructure = structureOf(state.network);
    }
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
