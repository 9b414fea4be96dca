import { NodeViewWrapper, type ReactNodeViewProps } from '@tiptap/react';
import { useEffect, useRef, useState } from 'react';
import type { ImageNodeOptions } from './image-node';
import { storedImageFileName } from './image-source';

const ALT_TEXT_WRITE_DELAY_MS = 500;

/**
 * Resolves a stored image to the address the page loads it from: undefined while resolving, null when
 * it cannot be resolved.
 */
function useImageAddress(src: unknown, options: ImageNodeOptions): string | null | undefined {
  const [address, setAddress] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    setAddress(undefined);
    const fileName = storedImageFileName(typeof src === 'string' ? src : null);
    const store = options.runtime?.imageStore();
    if (!fileName || !store) {
      setAddress(null);
      return;
    }
    let live = true;
    store.imageUrl(fileName).then(
      (url) => live && setAddress(url),
      () => live && setAddress(null),
    );
    return () => {
      live = false;
    };
  }, [src, options]);
  return address;
}

export function ImageNodeView({ node, updateAttributes, extension }: ReactNodeViewProps) {
  const options = extension.options as ImageNodeOptions;
  const src = node.attrs['src'];
  const alt = String(node.attrs['alt'] ?? '');
  const linkId = typeof node.attrs['linkId'] === 'string' ? node.attrs['linkId'] : null;
  const address = useImageAddress(src, options);
  const [failed, setFailed] = useState(false);
  const pendingAlt = useRef<{ timer: ReturnType<typeof setTimeout>; write: () => void } | null>(null);

  useEffect(() => setFailed(false), [address]);

  // A pending alt-text write still goes out when the image leaves the note.
  useEffect(
    () => () => {
      const pending = pendingAlt.current;
      if (!pending) return;
      clearTimeout(pending.timer);
      pending.write();
    },
    [],
  );

  const onAltChange = (text: string): void => {
    updateAttributes({ alt: text });
    const store = options.runtime?.imageStore();
    if (!linkId || !store) return;
    if (pendingAlt.current) clearTimeout(pendingAlt.current.timer);
    const write = (): void => {
      pendingAlt.current = null;
      // Alt text is a convenience: a failed write keeps the text shown until the note is opened again.
      store.setImageAltText(linkId, text).catch(() => {});
    };
    pendingAlt.current = { timer: setTimeout(write, ALT_TEXT_WRITE_DELAY_MS), write };
  };

  return (
    <NodeViewWrapper className="rte-image" data-slot="rte-image">
      <div className="rte-image-frame" data-drag-handle="">
        {failed || address === null ? (
          <div className="rte-image-unavailable">
            <div role="alert">Image unavailable</div>
            {alt && <div className="rte-image-unavailable-alt">{alt}</div>}
          </div>
        ) : (
          address && (
            <img src={address} alt={alt} title={node.attrs['title'] ?? undefined} onError={() => setFailed(true)} draggable={false} />
          )
        )}
      </div>
      <input
        type="text"
        className="kit-input rte-image-alt"
        data-print-omit=""
        placeholder="Describe this image (optional)"
        aria-label="Image alt text"
        value={alt}
        onChange={(event) => onAltChange(event.target.value)}
      />
    </NodeViewWrapper>
  );
}
