/** A count with its noun, singular for one: "1 task", "3 tasks". */
export function countText(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}
