/**
 * Each state a grid's rows show, in the order drawn: their body (`grid` or `treegrid`) and whether
 * the row `watched` is among them, so a test sees a body drawn and then replaced.
 */
export function recordGridBodies(watched: string) {
  const bodies: string[] = [];
  const observer = new MutationObserver(() => {
    const role = document.querySelector('[data-task-id]')?.closest('[role="grid"], [role="treegrid"]')?.getAttribute('role');
    const body = role && `${role} ${document.querySelector(`[data-task-id="${watched}"]`) ? 'with' : 'without'} ${watched}`;
    if (body && bodies.at(-1) !== body) bodies.push(body);
  });
  observer.observe(document.body, { subtree: true, childList: true, attributes: true });
  return { bodies, stop: () => observer.disconnect() };
}
