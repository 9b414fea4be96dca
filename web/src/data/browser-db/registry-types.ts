/** The interface's copy of the operation registry, generated from operations/. */
export type OperationKind = 'select' | 'execute';
export type SlotKind = 'single' | 'columnSetClause' | 'columnNameList';

export interface IdentifierSlot {
  readonly name: string;
  readonly kind: SlotKind;
  readonly allowed: readonly string[];
}

export interface RepeatPlaceholder {
  readonly slot: string;
  readonly fixedParamCount: number;
  readonly occurrences: number;
}

export interface RegistryEntry {
  readonly sql: string;
  readonly kind: OperationKind;
  readonly identifierSlots: readonly IdentifierSlot[];
  readonly repeatPlaceholder: RepeatPlaceholder | null;
}

export type RegistryCopy = Readonly<Record<string, RegistryEntry>>;
