import { afterEach, describe, expect, it, vi } from 'vitest';
import { printControl, printSection } from './note-print';

afterEach(() => {
  document.body.innerHTML = '';
  vi.useRealTimers();
});

function section(): HTMLElement {
  const element = document.createElement('section');
  element.innerHTML =
    '<h1 data-print-omit>Hidden title</h1><div data-print-omit>actions</div><div class="body"><p id="p1">The note</p></div>';
  document.body.appendChild(element);
  return element;
}

describe('printSection', () => {
  it('prints a root with the title, the note and the footer, and removes it when printing ends', () => {
    const print = vi.spyOn(printControl, 'print').mockImplementation(() => {});
    printSection(section(), 'Überblick', new Date(2026, 2, 4));
    const root = document.querySelector('[data-slot="print-root"]');
    expect(print).toHaveBeenCalledTimes(1);
    expect(root?.querySelector('h1')?.textContent).toBe('Überblick');
    expect(root?.textContent).not.toContain('Hidden title');
    expect(root?.textContent).not.toContain('actions');
    expect(root?.querySelector('#p1')).toBeNull();
    expect(root?.textContent).toContain('The note');
    expect(root?.lastElementChild?.textContent).toBe(`Printed ${new Date(2026, 2, 4).toLocaleDateString()} from Kestrow`);
    expect(document.body.dataset['printMode']).toBe('rich-text-section');

    window.dispatchEvent(new Event('afterprint'));
    expect(document.querySelector('[data-slot="print-root"]')).toBeNull();
    expect(document.body.dataset['printMode']).toBeUndefined();
    expect(document.body.dataset['printDate']).toBeUndefined();
  });

  it('cleans up after 30 s when the end of printing is never told, and at once when printing fails', () => {
    vi.useFakeTimers();
    vi.spyOn(printControl, 'print').mockImplementation(() => {});
    printSection(section(), 'A');
    vi.advanceTimersByTime(29999);
    expect(document.querySelector('[data-slot="print-root"]')).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(document.querySelector('[data-slot="print-root"]')).toBeNull();

    vi.spyOn(printControl, 'print').mockImplementation(() => {
      throw new Error('no printer');
    });
    expect(() => printSection(section(), 'B')).toThrow('no printer');
    expect(document.querySelector('[data-slot="print-root"]')).toBeNull();
  });
});
