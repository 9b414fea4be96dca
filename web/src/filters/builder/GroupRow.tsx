import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { FilterGroup, FilterResolvers, Pill } from '../../domain/filters';
import { SelectMenu } from '../../shell/kit/SelectMenu';
import { AddMenu } from './AddMenu';
import { appendChild, emptyGroup, flipPolarity, groupsOf, pillsOf, removeChild, replaceChild } from './group-edits';
import { PillChip } from './PillChip';
import { pillChipText, type AddMenuEntry } from './pill-text';

export const EMPTY_GROUP_TEXT = 'No filter terms yet — click + Add.';

const COMBINATOR_OPTIONS = [
  { value: 'AND' as const, label: 'Match all (AND)' },
  { value: 'OR' as const, label: 'Match any (OR)' },
];

export interface GroupRowProps {
  group: FilterGroup;
  resolvers: FilterResolvers;
  isRoot: boolean;
  onChange: (group: FilterGroup) => void;
  onRemove?: () => void;
  emptyText?: string;
  /** Drawn at the end of the row (the root row's save controls). */
  trailing?: ReactNode;
}

type FocusTarget = { pillPlace: number } | 'add' | null;

export function GroupRow({ group, resolvers, isRoot, onChange, onRemove, emptyText, trailing }: GroupRowProps) {
  // The child index of a newly added pill, whose editor opens once.
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const [focusTarget, setFocusTarget] = useState<FocusTarget>(null);
  const toggles = useRef<(HTMLButtonElement | null)[]>([]);
  const addRef = useRef<HTMLButtonElement>(null);
  const pills = pillsOf(group);
  const groups = groupsOf(group);

  useLayoutEffect(() => {
    if (focusTarget === null) return;
    if (focusTarget === 'add' || pills.length === 0) addRef.current?.focus();
    else toggles.current[Math.min(focusTarget.pillPlace, pills.length - 1)]?.focus();
    setFocusTarget(null);
  }, [focusTarget, pills.length]);

  const add = (entry: AddMenuEntry) => {
    if (entry.pill) {
      setOpenIndex(group.children.length);
      onChange(appendChild(group, { type: 'pill', pill: entry.pill }));
    } else {
      onChange(appendChild(group, emptyGroup()));
    }
  };
  const change = (index: number, pill: Pill) => onChange(replaceChild(group, index, { type: 'pill', pill }));
  const remove = (index: number, place: number, byKeyboard: boolean) => {
    if (openIndex !== null) setOpenIndex(null);
    onChange(removeChild(group, index));
    if (byKeyboard) setFocusTarget(pills.length > 1 ? { pillPlace: place } : 'add');
  };

  return (
    <div className="filter-group" data-root={isRoot || undefined}>
      <div className="filter-group-row">
        <SelectMenu
          value={group.combinator}
          options={COMBINATOR_OPTIONS}
          ariaLabel="Match rule"
          onChange={(combinator) => onChange({ ...group, combinator })}
        />
        {pills.map(({ pill, index }, place) => {
          const text = pillChipText(pill, resolvers);
          return (
            <PillChip
              key={index}
              ref={(element) => {
                toggles.current[place] = element;
              }}
              pill={pill}
              text={text}
              openAtOnce={openIndex === index}
              onChange={(next) => change(index, next)}
              onFlip={() => change(index, flipPolarity(pill))}
              onRemove={(byKeyboard) => remove(index, place, byKeyboard)}
            />
          );
        })}
        <AddMenu ref={addRef} onChoose={add} />
        {!isRoot && onRemove && (
          <button type="button" className="filter-group-remove" aria-label="Remove this group" onClick={onRemove}>
            ×
          </button>
        )}
        {trailing}
      </div>
      {group.children.length === 0 && <p className="body filter-group-empty">{emptyText ?? EMPTY_GROUP_TEXT}</p>}
      {groups.length > 0 && (
        <div className="filter-group-nested">
          {groups.map(({ group: child, index }) => (
            <GroupRow
              key={index}
              group={child}
              resolvers={resolvers}
              isRoot={false}
              onChange={(next) => onChange(replaceChild(group, index, next))}
              onRemove={() => onChange(removeChild(group, index))}
            />
          ))}
        </div>
      )}
    </div>
  );
}
