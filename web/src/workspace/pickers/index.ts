export * from './Autocomplete';
export * from './ListEditorPopover';
export * from './list-editor-rules';
