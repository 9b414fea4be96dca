import { useId, type ReactNode } from 'react';
import { ChevronDownIcon } from '../../shell/kit/icons';

/** A level-two heading whose button folds the content away; folded content is not rendered. */
export function CollapsibleSection({
  label,
  expanded,
  onExpandedChange,
  toggleRef,
  children,
}: {
  label: string;
  expanded: boolean;
  onExpandedChange: (expanded: boolean) => void;
  toggleRef?: React.Ref<HTMLButtonElement>;
  children: ReactNode;
}) {
  const contentId = useId();
  return (
    <section className="detail-collapsible" aria-label={label}>
      <h2 className="detail-collapsible-heading">
        <button
          ref={toggleRef}
          type="button"
          className="detail-collapsible-toggle"
          aria-expanded={expanded}
          aria-controls={contentId}
          onClick={() => onExpandedChange(!expanded)}
        >
          <ChevronDownIcon className="detail-chevron" data-expanded={expanded} aria-hidden="true" />
          {label}
        </button>
      </h2>
      {expanded && <div id={contentId}>{children}</div>}
    </section>
  );
}
