// Comparing two renders of one frame made by different rasterisers, after the position-deviation
// compare of the Khronos conformance suites: a pixel matches when some pixel of the other picture
// within one pixel of its place (its 3x3 neighbourhood) lies within `tolerance` on every channel.
// This allows for the edge pixels that two rasterisers give to different triangles, and for
// rounding over many stacked layers, and nothing more: a layer left out or a frame drawn late
// leaves whole areas unmatched.

// Pictures are { width, height, rgb }: 3 bytes per pixel, top row first.
// Returns the share (0 to 1) of places where the pixel of either picture finds no match in the
// other, so both directions count.
export function unmatchedShare(a, b, tolerance = 3) {
  if (a.width !== b.width || a.height !== b.height) throw new Error('pictures of different sizes');
  const { width, height } = a;
  const matches = (from, to, x, y) => {
    const p = (y * width + x) * 3;
    for (let dy = -1; dy <= 1; dy++) {
      const yy = y + dy;
      if (yy < 0 || yy >= height) continue;
      for (let dx = -1; dx <= 1; dx++) {
        const xx = x + dx;
        if (xx < 0 || xx >= width) continue;
        const q = (yy * width + xx) * 3;
        if (Math.abs(from.rgb[p] - to.rgb[q]) <= tolerance && Math.abs(from.rgb[p + 1] - to.rgb[q + 1]) <= tolerance &&
            Math.abs(from.rgb[p + 2] - to.rgb[q + 2]) <= tolerance) return true;
      }
    }
    return false;
  };
  let unmatched = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (!matches(a, b, x, y) || !matches(b, a, x, y)) unmatched++;
    }
  }
  return unmatched / (width * height);
}

// A WebGL read-back (RGBA, bottom row first) as a picture.
export function fromWebGL({ width, height, rgba }) {
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const w = ((height - 1 - y) * width + x) * 4, n = (y * width + x) * 3;
      rgb[n] = rgba[w];
      rgb[n + 1] = rgba[w + 1];
      rgb[n + 2] = rgba[w + 2];
    }
  }
  return { width, height, rgb };
}

// The share of unmatched pixels the web's pictures stay within against the native renders.
export const unmatchedLimit = 0.005;

// Pearson correlation of two equally long sample arrays.
export function correlation(a, b) {
  let ma = 0, mb = 0;
  for (let i = 0; i < a.length; i++) { ma += a[i]; mb += b[i]; }
  ma /= a.length; mb /= b.length;
  let ab = 0, aa = 0, bb = 0;
  for (let i = 0; i < a.length; i++) {
    const x = a[i] - ma, y = b[i] - mb;
    ab += x * y; aa += x * x; bb += y * y;
  }
  return ab / Math.sqrt(aa * bb);
}
