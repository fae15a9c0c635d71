// The studio's one command endpoint: a JSON object in, a JSON object out.
export class StudioError extends Error {}

export async function call(command, fields = {}) {
  const response = await fetch('/api', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ command, ...fields }),
    credentials: 'same-origin',
  });
  let answer;
  try {
    answer = await response.json();
  } catch (e) {
    throw new StudioError(`the studio answered ${response.status} without a message`);
  }
  if (!answer.ok) throw new StudioError(answer.error || `the studio answered ${response.status}`);
  return answer;
}

// Little-endian doubles sent as base64.
export function decodeValues(base64) {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  return new Float64Array(bytes.buffer, 0, bytes.length / 8);
}

export function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
    else if (value === true) node.setAttribute(key, '');
    else if (value !== false && value !== undefined && value !== null) node.setAttribute(key, value);
  }
  for (const child of children) {
    if (child !== null && child !== undefined) node.append(child);
  }
  return node;
}

export function formatNumber(value, digits = 6) {
  if (value === null || value === undefined) return '–';
  if (typeof value !== 'number') return String(value);
  if (value === 0) return '0';
  const a = Math.abs(value);
  if (a >= 1e-4 && a < 1e6) return String(Number(value.toPrecision(digits)));
  return value.toExponential(Math.max(0, digits - 1));
}

// An SVG text from the studio, put into `container` as a parsed document
// (never as markup of the page).
export function showSvg(container, svgText) {
  const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  const svg = doc.documentElement;
  if (svg.nodeName !== 'svg') return;
  const shown = document.importNode(svg, true);
  container.replaceChildren(shown);
  container.dataset.svg = svgText;
  readableText(shown);
}

// A picture drawn smaller than its own size (a narrow column) keeps its
// labels readable: text that would fall below MIN_TEXT_PX on screen is
// set larger in the picture's own units.
const MIN_TEXT_PX = 9.5;
export function readableText(svg) {
  const width = svg.viewBox && svg.viewBox.baseVal && svg.viewBox.baseVal.width
    ? svg.viewBox.baseVal.width : Number(svg.getAttribute('width'));
  const shownWidth = svg.getBoundingClientRect().width;
  if (!width || !shownWidth) return;
  const scale = shownWidth / width;
  for (const text of svg.querySelectorAll('text')) {
    // Always from the picture's own size: a wider window needs less.
    if (!text.dataset.size) text.dataset.size = text.getAttribute('font-size') || getComputedStyle(text).fontSize.replace('px', '');
    const size = Number(text.dataset.size);
    text.setAttribute('font-size', String(size));
    if (!size || size * scale >= MIN_TEXT_PX) continue;
    text.setAttribute('font-size', String(MIN_TEXT_PX / scale));
    // No label grows past the picture's edge: one that would is set as
    // large as fits, never smaller than it was.
    const box = text.getBBox();
    if (box.width > 0 && box.x + box.width > width) {
      text.setAttribute('font-size', String(Math.max(size, (MIN_TEXT_PX / scale) * (width - box.x) / box.width)));
    }
  }
  // Labels that have come to overlap give back part of what they grew.
  const texts = [...svg.querySelectorAll('text')].slice(0, 300);
  for (let round = 0; round < 8; round++) {
    const boxes = texts.map((t) => t.getBoundingClientRect());
    const crowded = new Set();
    for (let i = 0; i < texts.length; i++) {
      for (let j = i + 1; j < texts.length; j++) {
        const a = boxes[i];
        const b = boxes[j];
        if (a.width && b.width && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
          crowded.add(texts[i]);
          crowded.add(texts[j]);
        }
      }
    }
    let shrunk = false;
    for (const t of crowded) {
      const own = Number(t.dataset.size);
      const now = Number(t.getAttribute('font-size'));
      if (now > own) {
        t.setAttribute('font-size', String(Math.max(own, now * 0.9)));
        shrunk = true;
      }
    }
    if (!shrunk) break;
  }
}

export function download(name, text, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = el('a', { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// A command whose answer carries bytes: the values as a Float64Array, the
// rest of the answer beside them.
export async function callBinary(command, fields = {}) {
  const response = await fetch('/api', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ command, ...fields, binary: true }),
    credentials: 'same-origin',
  });
  if (!response.ok || !response.headers.get('X-Norvel-Answer')) {
    let message = `the studio answered ${response.status}`;
    try { message = (await response.json()).error || message; } catch (e) { /* the status says it */ }
    throw new StudioError(message);
  }
  const answer = JSON.parse(response.headers.get('X-Norvel-Answer'));
  answer.values = new Float64Array(await response.arrayBuffer());
  return answer;
}
