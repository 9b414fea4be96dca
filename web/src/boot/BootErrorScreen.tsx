import { Button } from '../shell/kit/Button';
import { pageControl } from '../shell/page';

export function BootErrorScreen({ message }: { message: string }) {
  return (
    <main className="boot-page" data-slot="boot-error">
      <div className="boot-column">
        <p className="body-primary">Something unexpected happened. Your data is safe.</p>
        <p className="row-detail">{message}</p>
        <div className="boot-actions">
          <Button onClick={() => pageControl.reload()}>Try again</Button>
        </div>
      </div>
    </main>
  );
}
