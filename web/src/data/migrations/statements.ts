/**
 * The one split rule, shared with the registry generator: a migration's text is cut at every ";",
 * each piece trimmed and empty pieces dropped. Piece i is the operation "migrations.<name>.<i>".
 */
export function splitStatements(sql: string): string[] {
  return sql
    .split(';')
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0);
}

/** Statement `index` of a migration, as written in the list. */
export interface Statement {
  readonly index: number;
  readonly text: string;
}

/** A migration's statements: the switches set before its transaction, its body, and those after. */
export interface Arranged {
  readonly before: Statement[];
  readonly body: Statement[];
  readonly after: Statement[];
}

const PRAGMA = /^PRAGMA\b/i;

function withoutComments(text: string): string {
  return text.replace(/--[^\n]*/g, '').trim();
}

/**
 * A connection switch (PRAGMA foreign_keys) does nothing inside a transaction, so a migration's
 * switches are set before it begins, and the ones that close the migration are set after it ends.
 */
export function arrange(sql: string): Arranged {
  const statements = splitStatements(sql).map((text, index) => ({ index, text }));
  const isSwitch = (statement: Statement) => PRAGMA.test(withoutComments(statement.text));
  let closing = statements.length;
  while (closing > 0 && isSwitch(statements[closing - 1]!)) closing -= 1;
  const opening = statements.slice(0, closing);
  return {
    before: opening.filter(isSwitch),
    body: opening.filter((statement) => !isSwitch(statement)),
    after: statements.slice(closing),
  };
}
