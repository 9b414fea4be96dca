/**
 * A scripted stand-in for the native diagnostics commands, for tests that need to steer
 * failures the real host cannot produce on demand. Real-host tests use the command runner.
 */
import type { Transport } from '../../bridge/transport';

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeHost extends Transport {
  files: { outbox: string | null; log: string | null };
  findings: { category: string; description: string }[];
  calls: Call[];
  /** Replaces the answer to a command; a thrown value becomes the command's error. */
  answer(command: string, answer: Answer): void;
  callsOf(command: string): Call[];
}

export function createFakeHost(): FakeHost {
  const answers = new Map<string, Answer>();
  const host: FakeHost = {
    files: { outbox: null, log: null },
    findings: [],
    calls: [],
    answer(command, answer) {
      answers.set(command, answer);
    },
    callsOf(command) {
      return host.calls.filter((call) => call.command === command);
    },
    invoke(command, args) {
      // Arguments cross the bridge as JSON; keep what the host would have seen.
      const seen = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
      host.calls.push({ command, args: seen });
      const answer = answers.get(command);
      try {
        return Promise.resolve(answer ? answer(seen) : defaultAnswer(command, seen));
      } catch (error) {
        return Promise.reject(error);
      }
    },
  };
  function defaultAnswer(command: string, args: Record<string, unknown>): unknown {
    switch (command) {
      case 'read_outbox':
        return host.files.outbox ?? '[]';
      case 'write_outbox':
        host.files.outbox = String(args.bytes);
        return null;
      case 'read_diagnostic_log':
        return host.files.log ?? '';
      case 'write_diagnostic_log':
        host.files.log = String(args.bytes);
        return null;
      case 'append_dev_finding':
        host.findings.push(args.finding as { category: string; description: string });
        return host.findings.length;
      case 'send_bug_report':
      case 'send_analytics_event':
        return null;
      default:
        throw `command ${command} not found`;
    }
  }
  return host;
}

/** Lets every pending promise continuation run; timers stay where the fake clock has them. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}
