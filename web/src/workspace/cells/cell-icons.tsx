import { iconSvg, type IconProps } from '../../shell/kit/icons';

// Every row draws several of these, so shapes of one style share a path and the shapes are made once.
const dot = (cx: number, cy: number) => `M${cx - 1} ${cy}a1 1 0 1 0 2 0a1 1 0 1 0-2 0z`;
const bar = (x: number, y: number, height: number) => `M${x + 1} ${y}h2a1 1 0 0 1 1 1v${height - 2}a1 1 0 0 1-1 1h-2a1 1 0 0 1-1-1v-${height - 2}a1 1 0 0 1 1-1z`;
const LOW_BAR = bar(4, 14, 6);
const MID_BAR = bar(10, 9, 11);
const HIGH_BAR = bar(16, 4, 16);

const CIRCLE = <circle cx="12" cy="12" r="9" />;
const OPEN = CIRCLE;
const PENDING = <circle cx="12" cy="12" r="9" strokeDasharray="3 3" />;
const DONE = (
  <>
    <circle cx="12" cy="12" r="9" fill="currentColor" fillOpacity={0.2} />
    <path d="m8 12 3 3 5-6" />
  </>
);
const SKIPPED = <path d="M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0zm6-3 6 6M15 9l-6 6" />;
const FORGOT = <path d="M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0zm7-2.5a2 2 0 1 1 2.5 2c-.4.2-.5.5-.5 1V13M12 16.5v.01" />;
const MISSED = <path d="M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0zm5 0h8" />;

const ENERGY_LOW = (
  <>
    <path d={LOW_BAR} fill="currentColor" />
    <path d={MID_BAR + HIGH_BAR} />
  </>
);
const ENERGY_MEDIUM = (
  <>
    <path d={LOW_BAR + MID_BAR} fill="currentColor" />
    <path d={HIGH_BAR} />
  </>
);
const ENERGY_HIGH = <path d={LOW_BAR + MID_BAR + HIGH_BAR} fill="currentColor" />;
const ENERGY_UNSET = <path d={LOW_BAR + MID_BAR + HIGH_BAR} />;

const EYE = <path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12ZM9 12a3 3 0 1 0 6 0a3 3 0 1 0-6 0z" />;
const REMOVE = <path d="M18 6 6 18M6 6l12 12" />;
const RESTORE = <path d="M3 12a9 9 0 1 0 3-6.7L3 8M3 3v5h5" />;
const GRIP = <path d={[dot(9, 6), dot(15, 6), dot(9, 12), dot(15, 12), dot(9, 18), dot(15, 18)].join('')} />;
const BOX_EMPTY = <rect x="4" y="4" width="16" height="16" rx="3" />;
const BOX_FILLED = (
  <>
    <rect x="4" y="4" width="16" height="16" rx="3" fill="currentColor" />
    <path d="m8 12 3 3 5-6" stroke="var(--background)" />
  </>
);

export const OpenCircleIcon = (p: IconProps) => iconSvg(p, OPEN);
export const PendingCircleIcon = (p: IconProps) => iconSvg(p, PENDING);
export const DoneCircleIcon = (p: IconProps) => iconSvg(p, DONE);
export const SkippedCircleIcon = (p: IconProps) => iconSvg(p, SKIPPED);
export const ForgotCircleIcon = (p: IconProps) => iconSvg(p, FORGOT);
export const MissedCircleIcon = (p: IconProps) => iconSvg(p, MISSED);

export const EnergyLowIcon = (p: IconProps) => iconSvg(p, ENERGY_LOW);
export const EnergyMediumIcon = (p: IconProps) => iconSvg(p, ENERGY_MEDIUM);
export const EnergyHighIcon = (p: IconProps) => iconSvg(p, ENERGY_HIGH);
export const EnergyUnsetIcon = (p: IconProps) => iconSvg({ ...p, opacity: 0.45 }, ENERGY_UNSET);

export const EyeIcon = (p: IconProps) => iconSvg(p, EYE);
export const RemoveIcon = (p: IconProps) => iconSvg(p, REMOVE);
export const RestoreIcon = (p: IconProps) => iconSvg(p, RESTORE);
export const GripIcon = (p: IconProps) => iconSvg(p, GRIP);
export const BoxEmptyIcon = (p: IconProps) => iconSvg(p, BOX_EMPTY);
export const BoxFilledIcon = (p: IconProps) => iconSvg(p, BOX_FILLED);
