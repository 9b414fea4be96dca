// Moving a tag or a view between two that share a key: undoing a removal (from its toast) after a
// new item took the freed key at the end leaves two items with one key.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { MutateResult, UndoEntry } from '../../data';
import { createSavedView, deleteSavedView, getSavedViews } from '../../domain/saved-views';
import { createTag, deleteTag, getTags } from '../../domain/tags';
import { scenarioEngines } from '../../domain/testing/engines';
import { organisationRows } from '../../domain/testing/organisation-rows';
import { checkUndoRedo } from '../../domain/testing/scenario';
import { undoStore } from '../../domain/undo-store';
import { moveTagBetween } from './tag-writes';
import { moveSavedViewBetween } from './view-writes';

interface Item {
  id: string;
  position: string;
}

interface Kind {
  name: string;
  list(): Promise<Item[]>;
  remove(id: string): Promise<MutateResult<void>>;
  create(n: number): Promise<{ data: Item; undoEntry: UndoEntry }>;
  move(list: Item[], movedId: string, beforeId: string, afterId: string): Promise<MutateResult<void>>;
  ids(list: Item[]): { tags?: string[]; views?: string[] };
}

const byPosition = (items: Item[]) => [...items].sort((a, b) => (a.position < b.position ? -1 : a.position > b.position ? 1 : 0));

const KINDS: Kind[] = [
  {
    name: 'tag',
    list: async () => byPosition(await getTags()),
    remove: deleteTag,
    create: (n) => createTag(`fresh ${n}`),
    move: (list, movedId, beforeId, afterId) => moveTagBetween(list as never, movedId, beforeId, afterId),
    ids: (list) => ({ tags: list.map((item) => item.id) }),
  },
  {
    name: 'saved view',
    list: async () => byPosition(await getSavedViews()),
    remove: deleteSavedView,
    create: (n) => createSavedView({ name: `Fresh ${n}`, filter_json: '{"version":1}' }),
    move: (list, movedId, beforeId, afterId) => moveSavedViewBetween(list as never, movedId, beforeId, afterId),
    ids: (list) => ({ views: list.map((item) => item.id) }),
  },
];

for (const engine of scenarioEngines()) {
  describe(`moving between items that share a key on the ${engine.name} database`, () => {
    beforeAll(() => engine.start());
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('organisation');
      undoStore.clear();
    });

    it.each(KINDS)('a $name moves between them, the list keyed afresh as one undoable change', async (kind) => {
      const last = (await kind.list()).at(-1) as Item;
      const removed = await kind.remove(last.id);
      undoStore.push(removed.undoEntry as UndoEntry, { suppressToast: true });
      // New items go after the live ones, so one of them soon takes the removed item's key.
      let made = await kind.create(0);
      for (let n = 1; made.data.position !== last.position && n < 4; n += 1) made = await kind.create(n);
      undoStore.push(made.undoEntry, { suppressToast: true });
      await undoStore.undo(removed.undoEntry?.id);
      const list = await kind.list();
      const twins = list.filter((item) => item.position === last.position);
      expect(twins.map((item) => item.id).sort()).toEqual([last.id, made.data.id].sort());

      const moved = list[0] as Item;
      await checkUndoRedo(organisationRows(() => kind.ids(list)), () => kind.move(list, moved.id, twins[0]!.id, twins[1]!.id));
      const after = await kind.list();
      expect(after.map((item) => item.id).slice(-3)).toEqual([twins[0]!.id, moved.id, twins[1]!.id]);
      expect(new Set(after.map((item) => item.position)).size).toBe(after.length);
    });
  });
}
