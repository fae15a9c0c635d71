// Training: the rates (General's own), the settings, the run's progress
// and the studio's event stream.
import { el, formatNumber } from './api.js';
import { $, GENERAL, generalEntries, readNumber, same, say, state } from './session.js';
import { afterValueChange, attempt, drawCurve, drawDiagram, drawMap, drawRegions, reload, showNetwork } from './network.js';

// ---- training

// The rates are General's own Eta and Alpha: the panel shows them and sets
// them there, so that the form and the panel show the one value.
export const RATES = [['eta', 'Eta'], ['alpha', 'Alpha']];

export function showRates(rates) {
  for (const [id] of RATES) {
    const input = $(id);
    const known = rates[id] !== undefined;
    input.disabled = !known;
    // A paradigm without the value (a map has no Eta) shows no field for it.
    input.closest('label').hidden = !known;
    if (known && document.activeElement !== input) input.value = rates[id];
  }
}

export async function setRate(id, name) {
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

export async function train(action) {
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
      reload();
    } else if (answer.run.state === 'running') {
      state.wasRunning = true;
    }
    showRun(answer.run);
  }
}

export function showRun(run) {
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

export function listen() {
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
      if (!$('map-card').hidden) drawMap();
    }
    if (state.wasRunning && !running) {
      // Paused or ended: everything shown again from the network.
      drawCurve();
      reload();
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
    reload();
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
  // The header's file controls are a link and a label: shown as disabled too.
  document.querySelectorAll('header .button').forEach((n) => n.classList.add('disabled'));
  say(text, 'error');
}
