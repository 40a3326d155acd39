// The flash notice on the page's start screen, and its gentle choice: checked by default where
// the browser asks for reduced motion (or as `?gentle=1` / `?gentle=0` says, or on / off). The
// program is started with `--no-warning`, since the page has shown the notice, and `--gentle` when checked;
// on a first visit the notice stays beside the setup dialog and a change there still counts.
'use strict';

const flashNotice = (() => {
  const block = document.getElementById('flash-notice');
  const box = document.getElementById('gentle');
  // `?gentle=` takes 1 or on, 0 or off; any other value counts as none given.
  const asked = new Map([['1', true], ['on', true], ['0', false], ['off', false]])
    .get(new URLSearchParams(window.location.search).get('gentle'));
  box.checked = asked !== undefined ? asked
    : Boolean(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
  box.addEventListener('change', () => {
    // The box keeps the focus (a keyboard's place in the page): the program reads its keys from
    // the whole page, and Enter and Space on the box work the box.
    if (Module._vartelio_gentle) Module._vartelio_gentle(box.checked ? 1 : 0);
  });
  // The screen makes room for the notice above it while it is shown.
  const shown = (on) => {
    block.hidden = !on;
    document.body.classList.toggle('flash-notice-on', on);
  };
  // The show's first picture ends the notice: graphics mode has the 320-pixel-wide canvas.
  const pageDraw = Module.onDraw;
  Module.onDraw = () => {
    if (pageDraw) pageDraw();
    if (!block.hidden && Module.canvas.width === 320) shown(false);
  };
  return {
    show: () => shown(true),
    hide: () => shown(false),
    gentle: () => box.checked,
    chooseGentle: () => { box.checked = true; },
    args: () => ['--no-warning', ...(box.checked ? ['--gentle'] : [])],
  };
})();
