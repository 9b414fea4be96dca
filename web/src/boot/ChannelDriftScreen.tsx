import { Button } from '../shell/kit/Button';
import { openExternalUrl } from '../shell/process';
import { WEBSITE_URL } from '../services/build-settings';
import { hostOf } from '../shell/site';
import { TechnicalDetailsToggle } from '../diagnostics/composer/TechnicalDetailsToggle';

export function ChannelDriftScreen({ backendValue, frontendValue }: { backendValue: string; frontendValue: string }) {
  return (
    <main className="boot-page" data-slot="channel-drift">
      <div role="alert" aria-live="assertive" className="boot-column">
        <h1 className="boot-heading">Kestrow couldn't start</h1>
        <p className="body">
          Your data is safe. Getting the latest version from {hostOf(WEBSITE_URL)} usually fixes it.
        </p>
        <div className="boot-actions">
          <Button onClick={() => openExternalUrl(WEBSITE_URL)}>Get the latest version</Button>
        </div>
        <TechnicalDetailsToggle details={`backend: ${backendValue}\nfrontend: ${frontendValue}`} />
      </div>
    </main>
  );
}
