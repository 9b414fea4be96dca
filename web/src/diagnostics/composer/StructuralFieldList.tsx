import { formatFieldValue, presentFields, summarizeRecurrence, type PreviewFields } from './composer-format';

export function StructuralFieldList({ data, fields }: { data: Record<string, unknown>; fields: PreviewFields }) {
  return (
    <dl className="composer-rows">
      {presentFields(data, fields).map(([key, label]) => (
        <div key={key} className="composer-row">
          <dt>{label}</dt>
          <dd>{key === 'recurrence_rule' ? summarizeRecurrence(data[key]) : formatFieldValue(data[key])}</dd>
        </div>
      ))}
    </dl>
  );
}
