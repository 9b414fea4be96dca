import { IconSvg, type IconProps } from '../../shell/kit/icons';

export const OpenCircleIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" />
  </IconSvg>
);
export const PendingCircleIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" strokeDasharray="3 3" />
  </IconSvg>
);
export const DoneCircleIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" fill="currentColor" fillOpacity={0.2} />
    <path d="m8 12 3 3 5-6" />
  </IconSvg>
);
export const SkippedCircleIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" />
    <path d="m9 9 6 6M15 9l-6 6" />
  </IconSvg>
);
export const ForgotCircleIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" />
    <path d="M10 9.5a2 2 0 1 1 2.5 2c-.4.2-.5.5-.5 1V13M12 16.5v.01" />
  </IconSvg>
);
export const MissedCircleIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" />
    <path d="M8 12h8" />
  </IconSvg>
);

export const EnergyLowIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <rect x="4" y="14" width="4" height="6" rx="1" fill="currentColor" />
    <rect x="10" y="9" width="4" height="11" rx="1" />
    <rect x="16" y="4" width="4" height="16" rx="1" />
  </IconSvg>
);
export const EnergyMediumIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <rect x="4" y="14" width="4" height="6" rx="1" fill="currentColor" />
    <rect x="10" y="9" width="4" height="11" rx="1" fill="currentColor" />
    <rect x="16" y="4" width="4" height="16" rx="1" />
  </IconSvg>
);
export const EnergyHighIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <rect x="4" y="14" width="4" height="6" rx="1" fill="currentColor" />
    <rect x="10" y="9" width="4" height="11" rx="1" fill="currentColor" />
    <rect x="16" y="4" width="4" height="16" rx="1" fill="currentColor" />
  </IconSvg>
);
export const EnergyUnsetIcon = (p: IconProps) => (
  <IconSvg {...p} opacity={0.45}>
    <rect x="4" y="14" width="4" height="6" rx="1" />
    <rect x="10" y="9" width="4" height="11" rx="1" />
    <rect x="16" y="4" width="4" height="16" rx="1" />
  </IconSvg>
);

export const EyeIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12Z" />
    <circle cx="12" cy="12" r="3" />
  </IconSvg>
);
export const RemoveIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M18 6 6 18M6 6l12 12" />
  </IconSvg>
);
export const RestoreIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M3 12a9 9 0 1 0 3-6.7L3 8" />
    <path d="M3 3v5h5" />
  </IconSvg>
);
export const GripIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="9" cy="6" r="1" />
    <circle cx="15" cy="6" r="1" />
    <circle cx="9" cy="12" r="1" />
    <circle cx="15" cy="12" r="1" />
    <circle cx="9" cy="18" r="1" />
    <circle cx="15" cy="18" r="1" />
  </IconSvg>
);
export const BoxEmptyIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <rect x="4" y="4" width="16" height="16" rx="3" />
  </IconSvg>
);
export const BoxFilledIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <rect x="4" y="4" width="16" height="16" rx="3" fill="currentColor" />
    <path d="m8 12 3 3 5-6" stroke="var(--background)" />
  </IconSvg>
);
