export { QuickAdd } from './QuickAdd';
export type { QuickAddProps } from './QuickAdd';
export { WelcomeBanner } from './WelcomeBanner';
export { parseQuickAddText } from './parse';
export type { ParsedQuickAdd } from './parse';
