// What every part of the page shares: the type codes and method numbers,
// the page's state, and the status line.

export const $ = (id) => document.getElementById(id);
// The object types' codes, as the session sends them (their names come
// from the session's table, info.types).
export const TYPE = Object.freeze({ GENERAL: 1, LAYER: 8, TRACT: 16, NODE: 32, CONNECTION: 64 });
// The framework's numbers for the General methods that build and take
// apart (their "meta information"): how any paradigm's are found.
export const META = Object.freeze({ INSERT_LAYER: 3, INSERT_TRACT: 4, DELETE_LAYER: 9, DELETE_TRACT: 10 });
export const GENERAL = { type: TYPE.GENERAL, index: 0 };
// Commands that change the network: their answers carry the views the page
// shows (see shownViews), so that one request updates the page.
export const CHANGING = new Set(['set', 'method', 'rename', 'undo', 'redo', 'open', 'new', 'save']);

// The largest request body the studio's server takes.
export const MAX_BODY_BYTES = 64 * 1024 * 1024;

export const state = {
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
export function canonical(v) {
  if (Array.isArray(v)) return v.map(canonical);
  if (v && typeof v === 'object') return Object.fromEntries(Object.keys(v).sort().map((k) => [k, canonical(v[k])]));
  return v;
}
export function same(a, b) { return JSON.stringify(canonical(a)) === JSON.stringify(canonical(b)); }

export function say(message, kind = '') {
  const status = $('status');
  status.textContent = message;
  status.className = kind;
}

// ---- the catalogue

export function generalEntries() {
  const general = state.info.catalogue.find((t) => t.type === TYPE.GENERAL);
  return general ? general.entries : [];
}

export function methodByMeta(meta) {
  return generalEntries().find((e) => e.method && e.meta === meta);
}

// A number from a field: { value } or, for a field that holds none the
// studio can take (empty, not a number, beyond a double's range), { error }.
export function readNumber(input, name) {
  const text = input.value.trim();
  if (input.validity && input.validity.badInput) return { error: `${name}: the field does not hold a number` };
  if (text === '') return { error: `${name} is empty: type a number` };
  const value = Number(text);
  if (!Number.isFinite(value)) return { error: `${name}: ${text} is not a number the studio can take (at most about 1.8e308)` };
  return { value };
}

export function readInput(p, input) {
  if (p.kind === 'boolean') return { value: input.checked };
  if (p.kind === 'text') return { value: input.value };
  return readNumber(input, p.name);
}
