/** The tag, saved-view, domain and project pickers of the filter builder and the management screens. */
import { useEffect, useState } from 'react';
import { getDomains, type Domain } from '../../domain/domains';
import { getSavedViews, parseBrokenTerms, type SavedView } from '../../domain/saved-views';
import { getTags, type Tag } from '../../domain/tags';
import { PickerCombobox, type PickerEntry } from './PickerCombobox';
import { countText } from '../../shell/count-text';

export interface PickerProps {
  excludeIds?: readonly string[];
  showAllOnEmpty?: boolean;
  offerCreate?: boolean;
  onConfirm: (text: string, entry: PickerEntry | null) => void;
  onDismiss: () => void;
  autoFocus?: boolean;
  initialText?: string;
  ariaLabel?: string;
}

function useLoaded<T>(load: () => Promise<T[]>, given?: readonly T[]): readonly T[] {
  const [rows, setRows] = useState<readonly T[]>(given ?? []);
  useEffect(() => {
    if (given) {
      setRows(given);
      return;
    }
    let live = true;
    load().then(
      (loaded) => live && setRows(loaded),
      () => live && setRows([]),
    );
    return () => {
      live = false;
    };
    // The loader is fixed per picker; only given candidates change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [given]);
  return rows;
}

/** Entries whose lower-cased label holds the lower-cased text; all (when asked) for an empty text. */
export function matchEntries(
  entries: readonly PickerEntry[],
  text: string,
  options: { excludeIds?: readonly string[]; showAllOnEmpty?: boolean; trim?: boolean },
): PickerEntry[] {
  const needle = (options.trim ? text.trim() : text).toLowerCase();
  const excluded = new Set(options.excludeIds ?? []);
  const kept = entries.filter((entry) => !excluded.has(entry.id));
  if (needle === '') return options.showAllOnEmpty ? kept : [];
  return kept.filter((entry) => entry.label.toLowerCase().includes(needle));
}

export function TagPicker({ candidates, ...props }: PickerProps & { candidates?: readonly Tag[] }) {
  const tags = useLoaded(getTags, candidates);
  const entries = tags.map((tag) => ({ id: tag.id, label: tag.name }));
  return (
    <PickerCombobox
      placeholder="Type tag name..."
      ariaLabel={props.ariaLabel}
      autoFocus={props.autoFocus}
      initialText={props.initialText}
      entriesFor={(text) => matchEntries(entries, text, props)}
      createLabelFor={props.offerCreate ? (trimmed, found) => (found.length === 0 ? `Create new tag “${trimmed}”` : null) : undefined}
      countText={(n) => countText(n, 'tag suggestion', 'tag suggestions')}
      onConfirm={props.onConfirm}
      onDismiss={props.onDismiss}
    />
  );
}

const byName = (a: PickerEntry, b: PickerEntry) => a.label.localeCompare(b.label);

export function SavedViewPicker(props: PickerProps) {
  const views = useLoaded<SavedView>(getSavedViews);
  const entries = views
    .map((view) => ({ id: view.id, label: view.name, warning: parseBrokenTerms(view.broken_terms).length > 0 }))
    .sort(byName);
  return (
    <PickerCombobox
      placeholder="Saved view…"
      ariaLabel={props.ariaLabel}
      autoFocus={props.autoFocus}
      entriesFor={(text) => matchEntries(entries, text, { ...props, trim: true })}
      createLabelFor={
        props.offerCreate ? (trimmed) => (views.some((view) => view.name === trimmed) ? null : `Save as new view: "${trimmed}"`) : undefined
      }
      countText={(n) => countText(n, 'saved view suggestion', 'saved view suggestions')}
      onConfirm={props.onConfirm}
      onDismiss={props.onDismiss}
    />
  );
}

export function DomainPicker({ showAllOnEmpty = true, ...props }: PickerProps) {
  const domains = useLoaded<Domain>(getDomains);
  const entries = domains.map((domain) => ({ id: domain.id, label: domain.name })).sort(byName);
  return (
    <PickerCombobox
      placeholder="Domain…"
      ariaLabel={props.ariaLabel}
      autoFocus={props.autoFocus}
      entriesFor={(text) => matchEntries(entries, text, { ...props, showAllOnEmpty, trim: true })}
      createLabelFor={props.offerCreate ? (trimmed) => `Create new domain: "${trimmed}"` : undefined}
      countText={(n) => countText(n, 'domain suggestion', 'domain suggestions')}
      onConfirm={props.onConfirm}
      onDismiss={props.onDismiss}
    />
  );
}
