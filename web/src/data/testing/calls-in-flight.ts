/** Test support: the calls a test has sent through a transport and not yet seen answered. */

/**
 * The calls a test left running, such as a component's reload after its last write. Its file is
 * closed only once they are done: closed under them, they fail after the test that made them.
 */
export function callsInFlight() {
  const running = new Set<Promise<unknown>>();
  return {
    track<T>(call: Promise<T>): Promise<T> {
      running.add(call);
      const forget = () => running.delete(call);
      call.then(forget, forget);
      return call;
    },
    async settled(): Promise<void> {
      // A finished call may start the next one of its chain, so look again after each round.
      while (running.size > 0) {
        await Promise.allSettled([...running]);
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
    },
  };
}
