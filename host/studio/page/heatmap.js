// A tract's weights on a canvas: one pixel per weight (scaled up for small
// tracts), blue negative, red positive, white zero; or as receptive fields,
// each to-node's weights laid out on the from-layer's grid.
export class HeatMap {
  constructor(canvas, onHover, onPick) {
    this.canvas = canvas;
    this.onHover = onHover;
    this.onPick = onPick;
    this.values = null;
    canvas.addEventListener('mousemove', (e) => {
      const cell = this.cellAt(e);
      if (cell) this.onHover(cell);
    });
    canvas.addEventListener('click', (e) => {
      const cell = this.cellAt(e);
      if (cell) this.onPick(cell);
    });
  }

  show(values, rows, columns, options = {}) {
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
    // Small maps are drawn large enough to point at a cell.
    const scale = Math.max(1, Math.min(Math.floor(480 / Math.max(width, height)), 48));
    canvas.style.width = `${width * scale}px`;
    canvas.style.height = `${height * scale}px`;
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
