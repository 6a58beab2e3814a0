// fit.js: the canvas's size on the page. "Fit the window" (?size=fit) draws
// at the canvas's own size in device pixels (devicePixelRatio, capped at
// kMaxDrawPixels so the frames keep coming) and follows every resize and
// rotation, the page never scrolling; the overlays are then drawn at a whole
// multiple of their size. The three fixed sizes are shown centred, scaled by
// a whole number where the window holds them more than once (no blur), and
// shrunk to fit where it does not hold them.
"use strict";

const tolvaraFit = (() => {
  // About a 1920 x 1080 picture: more pixels cost frames and show no more.
  const kMaxDrawPixels = 1920 * 1080;
  let observer = null;

  // The drawing size for a box of cssWidth x cssHeight at ratio device
  // pixels a CSS pixel, and the overlays' scale: its device pixels a CSS
  // pixel, rounded (at least 1).
  function drawingSize(cssWidth, cssHeight, ratio) {
    let width = Math.max(1, Math.round(cssWidth * ratio));
    let height = Math.max(1, Math.round(cssHeight * ratio));
    if (width * height > kMaxDrawPixels) {
      const shrink = Math.sqrt(kMaxDrawPixels / (width * height));
      width = Math.max(1, Math.floor(width * shrink));
      height = Math.max(1, Math.floor(height * shrink));
    }
    const overlayScale = Math.max(1, Math.round(width / Math.max(1, cssWidth)));
    return { width, height, overlayScale };
  }

  function measure(canvas) {
    const box = canvas.getBoundingClientRect();
    return drawingSize(box.width, box.height, window.devicePixelRatio || 1);
  }

  function tell(size) {
    Module.ccall("TolvaraResizeCanvas", null, ["number", "number", "number"],
                 [size.width, size.height, size.overlayScale]);
  }

  // Fit the window: the page laid out to the window, the size the canvas
  // takes now (and the overlays' scale told), and every later one followed.
  function begin(canvas) {
    document.body.classList.add("fit");
    const size = measure(canvas);
    tell(size);
    if (!observer && window.ResizeObserver) {
      observer = new ResizeObserver(() => tell(measure(canvas)));
      observer.observe(canvas);
    }
    window.addEventListener("orientationchange", () => tell(measure(canvas)));
    return size;
  }

  // A fixed size: centred, and scaled by the whole number of times the room
  // below the canvas's top holds it, or shrunk to that room.
  function fixed(canvas, width, height) {
    document.body.classList.add("fixed");
    const place = () => {
      const ratio = window.devicePixelRatio || 1;
      const top = canvas.getBoundingClientRect().top + window.scrollY;
      const roomWidth = document.documentElement.clientWidth * ratio;
      const roomHeight = Math.max(1, (window.innerHeight - top - 8) * ratio);
      let scale = Math.min(roomWidth / width, roomHeight / height);
      if (scale >= 1)
        scale = Math.floor(scale);
      canvas.style.width = (width * scale / ratio) + "px";
      canvas.style.height = (height * scale / ratio) + "px";
    };
    place();
    window.addEventListener("resize", place);
  }

  return { drawingSize, begin, fixed, get following() { return observer !== null; } };
})();
window.tolvaraFit = tolvaraFit;
