export function WelcomeBackBanner({ onDismiss }: { onDismiss(): void }) {
  return (
    <div role="status" aria-label="Welcome back" className="welcome-back-banner">
      <span>Welcome back.</span>
      <button type="button" className="welcome-back-dismiss" aria-label="Dismiss welcome message" onClick={onDismiss}>
        ✕
      </button>
    </div>
  );
}
