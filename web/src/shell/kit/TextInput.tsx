import { forwardRef, type InputHTMLAttributes } from 'react';

export interface TextInputProps extends InputHTMLAttributes<HTMLInputElement> {
  variant?: 'default' | 'cell';
}

export const TextInput = forwardRef<HTMLInputElement, TextInputProps>(function TextInput(
  { variant = 'default', className, type, ...props },
  ref,
) {
  return (
    <input
      ref={ref}
      type={type ?? 'text'}
      data-slot="input"
      data-variant={variant}
      className={className ? `kit-input ${className}` : 'kit-input'}
      {...props}
    />
  );
});
