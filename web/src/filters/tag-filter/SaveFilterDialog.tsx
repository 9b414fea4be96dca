import { useEffect, useRef, useState } from 'react';
import { checkFilterName, type FilterDocument } from '../../domain/filters';
import { createSavedView } from '../../domain/saved-views';
import { undoStore } from '../../domain/undo-store';
import { Button } from '../../shell/kit/Button';
import { Dialog, DialogContent, DialogFooter, DialogTitle } from '../../shell/kit/Dialog';
import { TextInput } from '../../shell/kit/TextInput';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';

export const CREATE_VIEW_FAILED = "Couldn't save that view. Try again.";

export interface SaveFilterDialogProps {
  open: boolean;
  suggestedName: string;
  filter: FilterDocument;
  onClose: () => void;
}

/** "Save filter as view": names the filter, saves it as a new view and opens that view. */
export function SaveFilterDialog({ open, suggestedName, filter, onClose }: SaveFilterDialogProps) {
  const [name, setName] = useState(suggestedName);
  const [error, setError] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    setName(suggestedName);
    setError(null);
    const timer = setTimeout(() => inputRef.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [open, suggestedName]);

  const save = async () => {
    const checked = checkFilterName(name);
    if (!checked.ok) {
      setError(checked.message);
      return;
    }
    try {
      const result = await createSavedView({ name: checked.name, filter_json: JSON.stringify(filter) });
      undoStore.push(result.undoEntry);
      triggerRefresh();
      announce(`Saved view "${checked.name}" created`);
      onClose();
      navigateTo('tag-filter', result.data.id);
    } catch {
      setError(CREATE_VIEW_FAILED);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent aria-describedby={undefined} onOpenAutoFocus={(event) => event.preventDefault()}>
        <DialogTitle>Save filter as view</DialogTitle>
        <label className="filter-editor-field">
          <span className="caption">View name</span>
          <TextInput
            ref={inputRef}
            aria-label="View name"
            value={name}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                void save();
              }
            }}
          />
        </label>
        {error !== null && (
          <p role="alert" className="filter-editor-error">
            {error}
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void save()}>Save</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
