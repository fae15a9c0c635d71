// The studio's page: everything it shows comes from the session's commands;
// the paradigm's parameters and methods come from its catalogue.
import { el, formatNumber, download, readableText } from './api.js';
import { $, GENERAL, MAX_BODY_BYTES, readNumber, say, state } from './session.js';
import { addLayer, addTract, attempt, deleteSelected, drawCurve, drawMap, refresh, reload, showNetwork, takeViews } from './network.js';
import { fillForwardIndex, forward, heat, loadPatternFiles, setCell, showTract } from './weights.js';
import { RATES, listen, setRate, showRun, train } from './training.js';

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
    if (answer) {
      say(`Saved to ${answer.saved}`, 'ok');
      const views = takeViews();
      if (views.network) showNetwork(views.network);
      else refresh();
    }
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
  $('train-set').addEventListener('change', () => { if (!$('map-card').hidden) drawMap(); });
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
  await reload();
  const status = await attempt('status');
  if (status) showRun(status.run);
  drawCurve();
  listen();
  say('Ready. Build a network in the middle, load patterns on the right, then train.');
}

start();
