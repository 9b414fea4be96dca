import bash from 'highlight.js/lib/languages/bash';
import css from 'highlight.js/lib/languages/css';
import javascript from 'highlight.js/lib/languages/javascript';
import json from 'highlight.js/lib/languages/json';
import markdown from 'highlight.js/lib/languages/markdown';
import python from 'highlight.js/lib/languages/python';
import rust from 'highlight.js/lib/languages/rust';
import sql from 'highlight.js/lib/languages/sql';
import typescript from 'highlight.js/lib/languages/typescript';
import xml from 'highlight.js/lib/languages/xml';
import { createLowlight } from 'lowlight';

/** The languages a code block can name after its opening fence; only these are bundled. */
export const codeLowlight = createLowlight({ javascript, typescript, python, bash, json, markdown, css, xml, sql, rust });
codeLowlight.registerAlias({
  javascript: ['js'],
  typescript: ['ts'],
  python: ['py'],
  bash: ['sh'],
  markdown: ['md'],
  xml: ['html'],
  rust: ['rs'],
});
