import { describe, expect, it } from 'vitest';
import type { Domain } from '../domain/domains';
import type { Project } from '../domain/projects';
import { orderLandingRows } from './landing-order';

const domains = [{ id: 'w', name: 'work' }, { id: 'h', name: 'Home' }] as Domain[];
const project = (name: string, domain_id: string | null, position: string, status = 'active') =>
  ({ id: name, name, domain_id, position, status }) as Project;
const rows = [project('b', 'w', 'a1'), project('A', 'w', 'a2'), project('z', null, 'a3', 'completed'), project('m', 'gone', 'a0', 'shelved'), project('c', 'h', 'a4')];
const names = (list: Project[]) => list.map((p) => p.name);

describe('landing row order', () => {
  it('goes by domain name, projects without a known domain first, then by position', () => {
    expect(names(orderLandingRows(rows, domains, null))).toEqual(['m', 'z', 'c', 'b', 'A']);
  });
  it('keeps the names of one domain ascending when the domains descend', () => {
    expect(names(orderLandingRows(rows, domains, { columnId: 'domain', direction: 'descending' }))).toEqual(['A', 'b', 'c', 'm', 'z']);
  });
  it('ranks statuses in the order of the status options', () => {
    expect(names(orderLandingRows(rows, domains, { columnId: 'status', direction: 'ascending' })).slice(-2)).toEqual(['m', 'z']);
  });
});
