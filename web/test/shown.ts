type Checkable = { checkVisibility?: () => boolean };

/** The test DOM lays nothing out; until the returned undo, every connected element counts as shown. */
export function showEveryElement(): () => void {
  const proto = Element.prototype as Checkable;
  proto.checkVisibility = () => true;
  return () => {
    delete proto.checkVisibility;
  };
}
