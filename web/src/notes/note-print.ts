/** Printing one note: a print root that the print style shows alone, removed when printing ends. */

export const PRINT_MODE = 'rich-text-section';
export const PRINT_CLEANUP_MS = 30000;

export interface PrintControl {
  print(): void;
}

export const printControl: PrintControl = {
  print: () => window.print(),
};

/** Copies the section without what only the screen needs, marked with data-print-omit. */
function printableCopy(section: HTMLElement): HTMLElement {
  const copy = section.cloneNode(true) as HTMLElement;
  copy.querySelectorAll('[data-print-omit]').forEach((element) => element.remove());
  copy.querySelectorAll('[id]').forEach((element) => element.removeAttribute('id'));
  copy.removeAttribute('id');
  return copy;
}

export function printSection(section: HTMLElement, printTitle: string, now: Date = new Date()): void {
  const date = now.toLocaleDateString();
  const root = document.createElement('div');
  root.className = 'rts-print-root';
  root.dataset['slot'] = 'print-root';
  const title = document.createElement('h1');
  title.className = 'rts-print-title';
  title.textContent = printTitle;
  const footer = document.createElement('p');
  footer.className = 'rts-print-footer';
  footer.textContent = `Printed ${date} from Kestrow`;
  root.append(title, printableCopy(section), footer);
  document.body.appendChild(root);
  document.body.dataset['printMode'] = PRINT_MODE;
  document.body.dataset['printDate'] = date;

  let done = false;
  const cleanUp = (): void => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    window.removeEventListener('afterprint', cleanUp);
    root.remove();
    delete document.body.dataset['printMode'];
    delete document.body.dataset['printDate'];
  };
  const timer = setTimeout(cleanUp, PRINT_CLEANUP_MS);
  window.addEventListener('afterprint', cleanUp);
  try {
    printControl.print();
  } catch (error) {
    cleanUp();
    throw error;
  }
}
