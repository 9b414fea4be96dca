/** Page-level actions, kept on one object so tests can stand in for them. */
export const pageControl = {
  reload(): void {
    window.location.reload();
  },
};
