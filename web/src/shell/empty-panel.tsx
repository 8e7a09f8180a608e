// Page area of a page that shows nothing yet.
export function EmptyPanel() {
  return <div data-testid="empty-panel" className="h-full" />;
}
