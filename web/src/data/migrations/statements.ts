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
