import { describe, expect, it } from 'vitest';
import { parseQuickAddText, withoutProjectToken } from './parse';

describe('parseQuickAddText', () => {
  it.each([
    ['all three kinds', 'Buy milk #Errands @shop ^needs_breakdown', { title: 'Buy milk #Errands', projectName: 'Errands', tags: ['shop'], flags: ['needs_breakdown'] }],
    ['plain text', '  Call the bank  ', { title: 'Call the bank', projectName: null, tags: [], flags: [] }],
    ['tags and flags lower-cased', 'Ship @Work @URGENT ^Needs_Breakdown', { title: 'Ship', projectName: null, tags: ['work', 'urgent'], flags: ['needs_breakdown'] }],
    ['a repeated tag counts once', 'Pay rent @home @Home @home', { title: 'Pay rent', projectName: null, tags: ['home'], flags: [] }],
    ['the last project token names the project', 'Plan #trip #Holiday', { title: 'Plan #trip #Holiday', projectName: 'Holiday', tags: [], flags: [] }],
    ['a marker alone is text', 'Fix # and @ and ^ now', { title: 'Fix # and @ and ^ now', projectName: null, tags: [], flags: [] }],
    ['a token ends at the next marker', 'Read @a@b#c^d', { title: 'Read #c', projectName: 'c', tags: ['a', 'b'], flags: ['d'] }],
    ['a token inside a word still counts', 'mail bob@example.com', { title: 'mail bob', projectName: null, tags: ['example.com'], flags: [] }],
    ['quotes are characters, not grouping', 'Ask #"Home office" @"big day"', { title: 'Ask #"Home office"  day"', projectName: '"Home', tags: ['"big'], flags: [] }],
    ['only tokens leaves no title', '#Errands @shop', { title: '#Errands', projectName: 'Errands', tags: ['shop'], flags: [] }],
  ])('%s', (_name, text, expected) => {
    expect(parseQuickAddText(text)).toEqual(expected);
  });

  it.each([
    ['Buy milk #Errands', 'Errands', 'Buy milk '],
    ['#Errands', 'Errands', ''],
    ['Plan #trip then #trip', 'trip', 'Plan #trip then '],
    ['Plan trip #nowhere', 'elsewhere', 'Plan trip #nowhere'],
  ])('cutting the project out of %j', (title, name, expected) => {
    expect(withoutProjectToken(title, name)).toBe(expected);
  });
});
