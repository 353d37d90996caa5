// The data of one chart panel, column by column: one time column shared by the shown series and one value
// column per shown parameter, in typed arrays. A history load takes the received columns as they are; live
// points are appended into spare room that grows by doubling. Hidden parameters keep no column at all.

const INITIAL_CAPACITY = 1024;

export class SeriesColumns {
  private time: Float64Array = new Float64Array(INITIAL_CAPACITY);
  private readonly values = new Map<string, Float64Array>();
  private count = 0;
  private keys: string[] = [];

  get length(): number {
    return this.count;
  }

  /** The shown parameters, in the order of `columns()`. */
  get shown(): readonly string[] {
    return this.keys;
  }

  /** The last time, or NaN when empty. */
  get lastTime(): number {
    return this.count > 0 ? this.time[this.count - 1] : Number.NaN;
  }

  /**
   * Which parameters are shown. A parameter no longer shown loses its column; a newly shown one gets an empty
   * column (no values until the next history load or live record).
   */
  show(keys: readonly string[]): void {
    for (const key of [...this.values.keys()]) if (!keys.includes(key)) this.values.delete(key);
    for (const key of keys) {
      if (!this.values.has(key)) this.values.set(key, new Float64Array(this.time.length).fill(Number.NaN));
    }
    this.keys = [...keys];
  }

  /** Empties every column. */
  clear(): void {
    this.count = 0;
  }

  /**
   * Replaces the data with a history result: `time` and each shown parameter's column are used as they are
   * (a missing column leaves that parameter empty). Rows whose time is not a date are left out.
   */
  replace(time: Float64Array, columnOf: (key: string) => Float64Array | undefined): void {
    const columns = this.keys.map((key) => columnOf(key));
    let t = time;
    let kept: (Float64Array | undefined)[] = columns;
    if (t.some((x) => Number.isNaN(x))) {
      const rows: number[] = [];
      t.forEach((x, i) => {
        if (!Number.isNaN(x)) rows.push(i);
      });
      t = Float64Array.from(rows, (i) => time[i]);
      kept = columns.map((c) => (c ? Float64Array.from(rows, (i) => c[i]) : undefined));
    }
    this.time = t;
    this.count = t.length;
    this.keys.forEach((key, i) => {
      const c = kept[i];
      this.values.set(key, c && c.length >= t.length ? c : new Float64Array(t.length).fill(Number.NaN));
    });
  }

  /** Appends one row in time order (a row older than the last goes to its place). */
  append(time: number, valueOf: (key: string) => number): void {
    if (this.count === this.time.length) this.grow();
    let at = this.count;
    if (this.count > 0 && time < this.time[this.count - 1]) {
      at = this.insertionPoint(time);
      this.time.copyWithin(at + 1, at, this.count);
      for (const column of this.values.values()) column.copyWithin(at + 1, at, this.count);
    }
    this.time[at] = time;
    for (const key of this.keys) (this.values.get(key) as Float64Array)[at] = valueOf(key);
    this.count++;
  }

  /** Views of the data for drawing: the time column, then each shown parameter's column. */
  columns(): Float64Array[] {
    const n = this.count;
    return [
      this.time.subarray(0, n),
      ...this.keys.map((key) => (this.values.get(key) as Float64Array).subarray(0, n)),
    ];
  }

  /** The value of `key` at row `i`, NaN when not shown. */
  valueAt(key: string, i: number): number {
    const column = this.values.get(key);
    return column && i >= 0 && i < this.count ? column[i] : Number.NaN;
  }

  timeAt(i: number): number {
    return i >= 0 && i < this.count ? this.time[i] : Number.NaN;
  }

  /** Room for twice as many rows; the data is copied once. */
  private grow(): void {
    const capacity = Math.max(INITIAL_CAPACITY, this.time.length * 2);
    const time = new Float64Array(capacity);
    time.set(this.time.subarray(0, this.count));
    this.time = time;
    for (const [key, column] of this.values) {
      const next = new Float64Array(capacity).fill(Number.NaN);
      next.set(column.subarray(0, this.count));
      this.values.set(key, next);
    }
  }

  private insertionPoint(time: number): number {
    let lo = 0;
    let hi = this.count;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.time[mid] <= time) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
}
