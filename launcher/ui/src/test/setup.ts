// happy-dom rejects an animation's `finished` promise when the animation is cancelled, as browsers
// do, but nobody asks for that promise when Svelte stops a transition; unobserved, the rejection
// would be reported as a failure of whichever test runs at that moment.
const cancel = Animation.prototype.cancel;
Animation.prototype.cancel = function (this: Animation) {
  this.finished.catch(() => {});
  cancel.call(this);
};
