// Prints a ratio and a time per rule: a saved view whose filter reaches its pills through nested
// view references, evaluated over 10,000 tasks, against its flattened pills evaluated once, in the
// same run (goal: at most 2x, over RUNS runs of alternating rounds, every run written); and the next
// date of 10,000 rules of every type.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, it } from 'vitest';
import { evaluateFilter, type FilterDocument, type FilterGroup, type FilterNode, type FilterTask, type Pill } from '../src/domain/filters';
import { getNextCompletionDate, getNextRecurrenceDate, type RecurrenceRule } from '../src/domain/recurrence';

const TASKS = 10_000;

/** The goals of this run with every run as measured, for the closing table of `make bench` (bench/summary.py). */
const goals: { goal: string; unit: string; kind: 'ratio'; limit: number; baseline_name: string; runs: { measured: number; baseline: number }[] }[] = [];
afterAll(() => {
  const folder = process.env.KESTROW_BENCH_RESULTS ?? path.join('..', 'build', 'bench-results');
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, 'web-domain.json'), `${JSON.stringify({ goals }, null, 2)}\n`);
});
const RUNS = 7;
const ROUNDS_PER_RUN = 15;
const RULES = 10_000;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
}

function timed(run: () => void, rounds: number): number {
  const times: number[] = [];
  for (let i = 0; i < rounds; i += 1) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return median(times);
}

function tasks(): FilterTask[] {
  const energy = ['low', 'medium', 'high', null];
  return Array.from({ length: TASKS }, (_, i) => ({
    id: `task-${i}`,
    title: `Task number ${i}`,
    description: i % 3 === 0 ? `notes for ${i}` : null,
    project_id: `project-${i % 20}`,
    project_domain_id: `domain-${i % 4}`,
    state: i % 10 === 0 ? 'completed' : 'active',
    archived: false,
    is_next_action: i % 2 === 0,
    energy_level: energy[i % 4] ?? null,
    time_estimate: i % 5 === 0 ? null : (i % 12) * 10,
    waiting_for: i % 17 === 0 ? 'someone' : null,
    needs_breakdown: i % 9 === 0,
    has_blocker: i % 13 === 0,
    tag_ids: new Set([`tag-${i % 7}`, `tag-${i % 11}`]),
    due_date: i % 4 === 0 ? `2024-03-${String((i % 28) + 1).padStart(2, '0')}` : null,
    planned_date: i % 4 === 1 ? `2024-03-${String((i % 28) + 1).padStart(2, '0')}` : null,
  }));
}

const include = 'include' as const;
const pill = (p: Pill): FilterNode => ({ type: 'pill', pill: p });
const group = (combinator: 'AND' | 'OR', children: FilterNode[]): FilterGroup => ({ type: 'group', combinator, children });
const view = (viewId: string) => pill({ kind: 'view', polarity: include, viewId });

const quick = group('AND', [
  pill({ kind: 'estimate', polarity: include, value: 30 }),
  pill({ kind: 'date', polarity: include, dateType: 'either', predicate: { type: 'this_month' } }),
]);
const focused = group('AND', [pill({ kind: 'tag', polarity: include, tagId: 'tag-3' }), pill({ kind: 'next_action', polarity: include })]);
const calm = group('AND', [
  pill({ kind: 'energy', polarity: include, level: 'low' }),
  pill({ kind: 'tag', polarity: 'exclude', tagId: 'tag-5' }),
  pill({ kind: 'title_contains', polarity: include, text: '1' }),
]);

/** top -> (a -> (quick, focused), b -> calm), each reached through a view pill. */
const savedViews = new Map<string, FilterDocument>([
  ['quick', { version: 2, root: quick }],
  ['focused', { version: 2, root: focused }],
  ['calm', { version: 2, root: calm }],
  ['a', { version: 2, root: group('OR', [view('quick'), view('focused')]) }],
  ['b', { version: 2, root: group('AND', [view('calm')]) }],
]);
const nested: FilterDocument = { version: 2, root: group('OR', [view('a'), view('b')]) };
const flattened: FilterDocument = { version: 2, root: group('OR', [group('OR', [quick, focused]), group('AND', [calm])]) };

it('filters: nested view references against flattened pills', () => {
  const list = tasks();
  const now = new Date(2024, 2, 10, 12);
  const existingViewIds = new Set(savedViews.keys());
  const existingTagIds = new Set(Array.from({ length: 11 }, (_, i) => `tag-${i}`));
  const options = { now, savedViews, existingViewIds, existingTagIds };
  const nestedIds = evaluateFilter(nested, list, options);
  const flatIds = evaluateFilter(flattened, list, options);
  if (nestedIds.join() !== flatIds.join()) throw new Error('the nested and flattened filters disagree');
  for (let i = 0; i < 5; i += 1) {
    evaluateFilter(nested, list, options);
    evaluateFilter(flattened, list, options);
  }
  // Each run is the median of alternating rounds, so that neither side gains from running later.
  const runs: { measured: number; baseline: number }[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    const nestedTimes: number[] = [];
    const flatTimes: number[] = [];
    for (let round = 0; round < ROUNDS_PER_RUN; round += 1) {
      nestedTimes.push(timed(() => evaluateFilter(nested, list, options), 1));
      flatTimes.push(timed(() => evaluateFilter(flattened, list, options), 1));
    }
    runs.push({ measured: median(nestedTimes), baseline: median(flatTimes) });
  }
  const ratios = runs.map((r) => r.measured / r.baseline).sort((a, b) => a - b);
  console.log(
    `saved view with nested view references over ${TASKS} tasks (${nestedIds.length} match), ${RUNS} runs: nested ` +
      `${median(runs.map((r) => r.measured)).toFixed(3)} ms, flattened ${median(runs.map((r) => r.baseline)).toFixed(3)} ms (medians); ` +
      `ratio ${ratios[0]?.toFixed(2)} / ${median(ratios).toFixed(2)} / ${ratios[ratios.length - 1]?.toFixed(2)} (min / median / max, goal <= 2)`,
  );
  goals.push({
    goal: `saved view with nested view references, ${TASKS.toLocaleString('en-US')} tasks`,
    unit: 'ms',
    kind: 'ratio',
    limit: 2,
    baseline_name: 'the flattened filter',
    runs,
  });
});

const ORDINALS = ['first', 'second', 'third', 'fourth', 'last'] as const;
const UNITS = ['days', 'weeks', 'months', 'years'] as const;
const pick = <T>(list: readonly T[], i: number): T => list[i % list.length] as T;

function rules(): RecurrenceRule[] {
  const base = { start_date: '2023-11-17', version: 1 as const };
  const makers: ((i: number) => RecurrenceRule)[] = [
    (i) => ({ type: 'weekly', days_of_week: [i % 7, (i + 3) % 7], ...base }),
    (i) => ({ type: 'monthly', day_of_month: (i % 31) + 1, ...base }),
    (i) => ({ type: 'monthly_days', days_of_month: [(i % 31) + 1, ((i + 9) % 31) + 1], ...base }),
    (i) => ({ type: 'monthly_weekday', ordinals: [{ ordinal: pick(ORDINALS, i), day_of_week: i % 7 }], ...base }),
    (i) => ({ type: 'yearly_by_date', month: i % 12, day_of_month: (i % 31) + 1, ...base }),
    (i) => ({ type: 'yearly_by_dates', anchors: [{ month: i % 12, day_of_month: (i % 28) + 1 }, { month: (i + 6) % 12, day_of_month: 31 }], ...base }),
    (i) => ({ type: 'yearly_by_weekday', month: i % 12, ordinal: pick(ORDINALS, i), day_of_week: i % 7, ...base }),
    (i) => ({ type: 'custom', interval: (i % 40) + 1, interval_unit: pick(UNITS, i), ...base }),
    (i) => ({ type: 'completion', interval: i % 10, interval_unit: pick(UNITS, i), day_preference: 'weekday', ...base }),
  ];
  return Array.from({ length: RULES }, (_, i) => pick(makers, i)(i));
}

it('next dates of 10,000 rules', () => {
  const list = rules();
  const from = new Date(2024, 4, 20, 9, 30);
  const next = (rule: RecurrenceRule) =>
    rule.type === 'completion' ? getNextCompletionDate(rule, from) : getNextRecurrenceDate(rule, from);
  const found = list.filter((rule) => next(rule) !== null).length;
  const ms = timed(() => {
    for (const rule of list) next(rule);
  }, 10);
  console.log(`next date of ${RULES} rules of all nine types (${found} with a date): ${((ms * 1000) / RULES).toFixed(2)} us per rule`);
});
