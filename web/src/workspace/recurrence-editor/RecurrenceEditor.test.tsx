// The editor against a host that answers late: what it writes comes back as the row's rule.
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { RecurrenceEditor } from './RecurrenceEditor';
import type { ScheduleChange } from './editor-state';

function Editor({ rule, onCommit }: { rule: string | null; onCommit: (change: ScheduleChange) => void }) {
  return <RecurrenceEditor recurrenceRule={rule} plannedDate={null} dueDate={null} popoverMode isRoutine onCommit={onCommit} />;
}

describe('the recurrence editor and the rule that comes back', () => {
  it('an earlier write echoed after a later one leaves the later choices in place; a rule from elsewhere starts over', async () => {
    const commits: ScheduleChange[] = [];
    const onCommit = (change: ScheduleChange) => commits.push(change);
    const user = userEvent.setup();
    const { rerender } = render(<Editor rule={null} onCommit={onCommit} />);
    await user.click(screen.getByRole('button', { name: 'Spaced' }));
    const firstWrite = JSON.stringify(commits[0]?.rule);
    await user.selectOptions(screen.getByRole('combobox', { name: 'Repeat unit' }), 'day');

    rerender(<Editor rule={firstWrite} onCommit={onCommit} />);
    const interval = screen.getByRole('spinbutton', { name: 'Repeat every' });
    await user.clear(interval);
    await user.type(interval, '0');
    await user.tab();
    expect(commits.at(-1)?.rule).toMatchObject({ type: 'completion', interval: 0, interval_unit: 'days' });
    expect(screen.getByRole('combobox', { name: 'Repeat unit' })).toHaveValue('day');

    const elsewhere = JSON.stringify({ type: 'completion', interval: 3, interval_unit: 'weeks', day_preference: 'any', start_date: '2026-01-05' });
    rerender(<Editor rule={elsewhere} onCommit={onCommit} />);
    expect(screen.getByRole('spinbutton', { name: 'Repeat every' })).toHaveValue(3);
    expect(screen.getByRole('combobox', { name: 'Repeat unit' })).toHaveValue('week');
  });
});
