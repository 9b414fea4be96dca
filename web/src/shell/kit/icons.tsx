import './icons.css';
import type { ReactNode, SVGProps } from 'react';

export type IconProps = SVGProps<SVGSVGElement>;

/**
 * An icon's svg, drawn without a component of its own. Stroke, fill and size come from CSS: a long
 * list draws many icons, and each element and attribute costs.
 */
export function iconSvg({ className, ...props }: IconProps, children: ReactNode) {
  return (
    <svg className={className ? `kit-icon ${className}` : 'kit-icon'} viewBox="0 0 24 24" aria-hidden="true" {...props}>
      {children}
    </svg>
  );
}

export function IconSvg({ children, ...props }: IconProps) {
  return iconSvg(props, children);
}

export const ChevronDownIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="m6 9 6 6 6-6" />
  </IconSvg>
);
export const ArrowLeftIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M19 12H5M12 19l-7-7 7-7" />
  </IconSvg>
);
export const ArrowRightIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M5 12h14M12 5l7 7-7 7" />
  </IconSvg>
);
export const CloseIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M18 6 6 18M6 6l12 12" />
  </IconSvg>
);
export const MenuIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M4 6h16M4 12h16M4 18h16" />
  </IconSvg>
);
export const SearchIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="11" cy="11" r="7" />
    <path d="m20 20-3.5-3.5" />
  </IconSvg>
);
export const PinIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M12 17v5M9 3h6l-1 7 4 3v2H6v-2l4-3z" />
  </IconSvg>
);
export const InfoIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" />
    <path d="M12 16v-4M12 8h.01" />
  </IconSvg>
);
export const WarningIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0zM12 9v4M12 17h.01" />
  </IconSvg>
);
export const ErrorIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <circle cx="12" cy="12" r="9" />
    <path d="m15 9-6 6M9 9l6 6" />
  </IconSvg>
);
export const SpinnerIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M21 12a9 9 0 1 1-6.2-8.6" />
  </IconSvg>
);
export const CheckIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M20 6 9 17l-5-5" />
  </IconSvg>
);
export const BugIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M8 2l1.9 1.9M16 2l-1.9 1.9M9 7.1V6a3 3 0 0 1 6 0v1.1" />
    <path d="M12 20c-3.3 0-6-2.7-6-6v-3a4 4 0 0 1 4-4h4a4 4 0 0 1 4 4v3c0 3.3-2.7 6-6 6z" />
    <path d="M12 20v-9M6.5 13H3M21 13h-3.5M6 9.5 3.5 8M18 9.5 20.5 8M6.5 17 4 19M17.5 17l2.5 2" />
  </IconSvg>
);
export const OutlineIcon = (p: IconProps) => (
  <IconSvg {...p}>
    <path d="M4 6h16M8 12h12M12 18h8" />
  </IconSvg>
);
// Drawn in every grid row: its dots are one path.
const MORE_DOTS = <path d="M4 12a1 1 0 1 0 2 0a1 1 0 1 0-2 0zM11 12a1 1 0 1 0 2 0a1 1 0 1 0-2 0zM18 12a1 1 0 1 0 2 0a1 1 0 1 0-2 0z" />;
export const MoreIcon = (p: IconProps) => iconSvg(p, MORE_DOTS);
