// The network on the page: the changing commands and the views their
// answers carry, the summary, the object tree, the selected object's form,
// building, and the pictures.
import { call, el, formatNumber, showSvg } from './api.js';
import { $, CHANGING, GENERAL, META, TYPE, canonical, methodByMeta, readInput, readNumber, same, say, state } from './session.js';
import { refreshPatterns, showTract, tractFields } from './weights.js';
import { showRates } from './training.js';

// What the page shows now, for a changing command to answer with.
function shownViews(command, fields) {
  const view = { network: true, diagram: { note: '' } };
  if (!$('regions-card').hidden) view.regions = regionsFields();
  if (command === 'save') return { network: true };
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
export async function attempt(command, fields = {}, done) {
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

// ---- refreshing

// The views the last changing command answered with, each once; a view the
// session could not give is left out (and an object that is gone said so).
export function takeViews() {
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
export function showNetwork(network) {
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

// Everything shown again from the session in one request: the summary with
// every view the page shows (at the start, when a run pauses or ends, when
// the connection comes back).
export async function reload() {
  const answer = await call('network', { view: shownViews('network', {}) }).catch(() => null);
  if (answer) {
    const { views, ...network } = answer;
    state.views = { ...views, network };
  }
  await refresh();
}

// Everything shown again after a change: from the views its answer carried,
// asking the session only for what they do not hold.
export async function refresh() {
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
  $('map-card').hidden = !(network.trainable && network.targets === false);
  if (!$('map-card').hidden) drawMap();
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

export async function select(object) {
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
export async function afterValueChange(object) {
  const views = takeViews();
  const network = views.network || await call('network').catch(() => null);
  if (network) showNetwork(network);
  if (state.tract && object.type === TYPE.CONNECTION && views.tract) await showTract(state.tract, views.tract);
  drawDiagram(undefined, views.diagram);
  if (!$('regions-card').hidden) drawRegions(views.regions);
  if (!$('map-card').hidden) drawMap();
}

// ---- building

export async function addLayer() {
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

export async function addTract() {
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

export async function deleteSelected() {
  const object = state.selected;
  const m = methodByMeta(object.type === TYPE.LAYER ? META.DELETE_LAYER : object.type === TYPE.TRACT ? META.DELETE_TRACT : -1);
  if (!m) return say('Select a layer or a tract in the tree to delete it.', 'error');
  const result = await attempt('method', { number: m.number, object }, `${m.name} done`);
  // What went with it, as the session counts it.
  if (result && result.removed) say(`${m.name}: ${result.removed}.`, 'ok');
  if (result) { state.selected = GENERAL; await refresh(); }
}

// ---- pictures

export async function drawDiagram(note, given) {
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

export async function drawCurve() {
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

// The map of a network that learns without targets, with the training set's
// hits or labels on its units.
export async function drawMap() {
  const fields = { kind: 'map' };
  const set = $('train-set').value;
  if (set) fields.set = Number(set);
  const answer = await call('picture', fields).catch(() => null);
  if (answer) showSvg($('map'), answer.svg);
}

export async function drawRegions(given) {
  if (given) return showSvg($('regions'), given);
  const answer = await call('picture', regionsFields()).catch(() => null);
  if (answer) showSvg($('regions'), answer.svg);
}
