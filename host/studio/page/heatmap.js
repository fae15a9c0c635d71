// A tract's weights on a canvas: one canvas pixel per weight, blue negative,
// red positive, white zero; or as receptive fields, each to-node's weights
// laid out on the from-layer's grid. Cells are always square on screen: the
// map is drawn at a zoom (screen pixels per cell) inside a view that scrolls,
// fitted to the view at first, and zoomed with the wheel or the buttons, to
// one cell at its largest. Where a cell is smaller than a pointer can pick,
// a click zooms in around it; at a size that can be picked, it picks the cell.
const MAX_ZOOM = 48;      // screen pixels per cell at most
const PICKABLE_ZOOM = 4;  // cells smaller than this are zoomed into, not picked

export class HeatMap {
  constructor(canvas, view, { onHover, onPick, onView }) {
    this.canvas = canvas;
    this.view = view;
    this.onHover = onHover;
    this.onPick = onPick;
    this.onView = onView || (() => {});
    this.values = null;
    this.zoom = 1;
    this.fitZoom = 1;
    canvas.addEventListener('mousemove', (e) => {
      const cell = this.cellAt(e);
      if (cell) this.onHover(cell);
      if (this.drag) {
        const dx = e.clientX - this.drag.x;
        const dy = e.clientY - this.drag.y;
        if (Math.abs(dx) + Math.abs(dy) > 3) this.drag.moved = true;
        view.scrollLeft = this.drag.left - dx;
        view.scrollTop = this.drag.top - dy;
      }
    });
    canvas.addEventListener('mousedown', (e) => {
      this.drag = { x: e.clientX, y: e.clientY, left: view.scrollLeft, top: view.scrollTop, moved: false };
    });
    window.addEventListener('mouseup', () => {
      if (this.drag) this.dragged = this.drag.moved;
      this.drag = null;
    });
    canvas.addEventListener('click', (e) => {
      // A drag pans; it picks nothing.
      if (this.dragged) { this.dragged = false; return; }
      if (!this.values) return;
      if (this.zoom < PICKABLE_ZOOM) {
        this.zoomAt(Math.max(2, (2 * PICKABLE_ZOOM) / this.zoom), e.clientX, e.clientY);
        return;
      }
      const cell = this.cellAt(e);
      if (cell) this.onPick(cell);
    });
    view.addEventListener('wheel', (e) => {
      if (!this.values) return;
      e.preventDefault();
      this.zoomAt(e.deltaY < 0 ? 1.5 : 1 / 1.5, e.clientX, e.clientY);
    }, { passive: false });
    view.addEventListener('scroll', () => this.onView(this.visible()));
  }

  show(values, rows, columns, options = {}) {
    const sameShape = this.values && this.rows === rows && this.columns === columns &&
      !!this.fields === !!(options.fields && options.fromWidth * options.fromHeight === columns);
    this.values = values;
    this.rows = rows;
    this.columns = columns;
    this.fields = options.fields && options.fromWidth > 0 && options.fromHeight > 0 &&
      options.fromWidth * options.fromHeight === columns;
    this.fromWidth = options.fromWidth;
    this.fromHeight = options.fromHeight;
    let limit = 0;
    for (const v of values) if (Number.isFinite(v)) limit = Math.max(limit, Math.abs(v));
    this.limit = limit || 1;
    let width;
    let height;
    if (this.fields) {
      this.tilesAcross = Math.ceil(Math.sqrt(rows));
      this.tileW = this.fromWidth + 1;
      this.tileH = this.fromHeight + 1;
      width = this.tilesAcross * this.tileW;
      height = Math.ceil(rows / this.tilesAcross) * this.tileH;
    } else {
      width = columns;
      height = rows;
    }
    const canvas = this.canvas;
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const image = context.createImageData(width, height);
    const data = image.data;
    data.fill(255);
    const put = (x, y, v) => {
      const i = (y * width + x) * 4;
      if (!Number.isFinite(v)) {
        data[i] = data[i + 1] = data[i + 2] = 200;
        return;
      }
      const t = Math.max(-1, Math.min(1, v / this.limit));
      const fade = Math.round(255 * (1 - Math.abs(t)));
      if (t >= 0) { data[i] = 255; data[i + 1] = fade; data[i + 2] = fade; }
      else { data[i] = fade; data[i + 1] = fade; data[i + 2] = 255; }
    };
    if (this.fields) {
      for (let r = 0; r < rows; r++) {
        const ox = (r % this.tilesAcross) * this.tileW;
        const oy = Math.floor(r / this.tilesAcross) * this.tileH;
        for (let c = 0; c < columns; c++) put(ox + (c % this.fromWidth), oy + Math.floor(c / this.fromWidth), values[r * columns + c]);
      }
    } else {
      for (let r = 0; r < rows; r++) for (let c = 0; c < columns; c++) put(c, r, values[r * columns + c]);
    }
    context.putImageData(image, 0, 0);
    // A map of the same shape (an edit, the changes view) keeps its zoom.
    if (sameShape) this.applyZoom();
    else this.fit();
  }

  // The zoom at which the whole map fits the view; small maps are drawn
  // large enough to point at a cell.
  fit() {
    if (!this.values) return;
    // The room beside the axis (the view itself shrinks to its map).
    const room = this.view.parentElement ? this.view.parentElement.clientWidth : 0;
    const axis = this.view.previousElementSibling ? this.view.previousElementSibling.offsetWidth + 6 : 0;
    const available = Math.max(120, (room || 480) - axis - 6);
    const tall = Math.max(240, Math.min(window.innerHeight * 0.6, 640));
    let zoom = Math.min(available / this.canvas.width, tall / this.canvas.height);
    if (zoom >= 1) zoom = Math.min(Math.floor(zoom), MAX_ZOOM);
    this.fitZoom = Math.min(zoom, 1);
    this.zoom = zoom;
    this.applyZoom();
    this.view.scrollLeft = 0;
    this.view.scrollTop = 0;
    this.onView(this.visible());
  }

  applyZoom() {
    this.canvas.style.width = `${this.canvas.width * this.zoom}px`;
    this.canvas.style.height = `${this.canvas.height * this.zoom}px`;
  }

  // Zooms by `factor`, keeping the cell under (clientX, clientY) in place
  // (the view's centre when no point is given).
  zoomAt(factor, clientX, clientY) {
    if (!this.values) return;
    const view = this.view.getBoundingClientRect();
    const x = clientX ?? view.left + view.width / 2;
    const y = clientY ?? view.top + view.height / 2;
    const box = this.canvas.getBoundingClientRect();
    const cx = (x - box.left) / this.zoom;
    const cy = (y - box.top) / this.zoom;
    this.zoom = Math.max(Math.min(this.fitZoom, 1), Math.min(MAX_ZOOM, this.zoom * factor));
    this.applyZoom();
    this.view.scrollLeft = cx * this.zoom - (x - view.left);
    this.view.scrollTop = cy * this.zoom - (y - view.top);
    this.onView(this.visible());
  }

  // What the view shows: the zoom and the canvas pixels in sight.
  visible() {
    const z = this.zoom;
    const left = Math.floor(this.view.scrollLeft / z);
    const top = Math.floor(this.view.scrollTop / z);
    const right = Math.min(this.canvas.width, Math.ceil((this.view.scrollLeft + this.view.clientWidth) / z)) - 1;
    const bottom = Math.min(this.canvas.height, Math.ceil((this.view.scrollTop + this.view.clientHeight) / z)) - 1;
    return { zoom: z, left, top, right, bottom, fields: this.fields, rows: this.rows, columns: this.columns };
  }

  cellAt(event) {
    if (!this.values) return null;
    const box = this.canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * this.canvas.width / box.width);
    const y = Math.floor((event.clientY - box.top) * this.canvas.height / box.height);
    let row;
    let column;
    if (this.fields) {
      const tx = Math.floor(x / this.tileW);
      const ty = Math.floor(y / this.tileH);
      const fx = x % this.tileW;
      const fy = y % this.tileH;
      if (fx >= this.fromWidth || fy >= this.fromHeight) return null;
      row = ty * this.tilesAcross + tx;
      column = fy * this.fromWidth + fx;
    } else {
      row = y;
      column = x;
    }
    if (row < 0 || row >= this.rows || column < 0 || column >= this.columns) return null;
    return { row, column, value: this.values[row * this.columns + column] };
  }

  setCell(row, column, value) {
    if (!this.values) return;
    this.values[row * this.columns + column] = value;
    this.show(this.values, this.rows, this.columns,
      { fields: this.fields, fromWidth: this.fromWidth, fromHeight: this.fromHeight });
  }
}
