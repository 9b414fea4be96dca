import { useCallback, useEffect, useRef } from 'react';
import { Button } from '../kit/Button';
import { CloseIcon } from '../kit/icons';
import { useNavigationStore } from '../navigation/navigation-store';
import { ViewRouter } from '../navigation/ViewRouter';
import { VIEW_TITLES } from '../navigation/views';
import { arriveAtView } from '../focus-home';
import { announce } from '../notices/announce';
import { RouteNoticeOverlay } from '../notices/RouteNoticeOverlay';
import { ToastViewport } from '../notices/ToastViewport';
import { updatePreference, useSidebarMode, useSidebarWidth } from '../preferences';
import { AppHeader } from './AppHeader';
import { ErrorBoundary } from './ErrorBoundary';
import { useIsTouchOnly, useLayoutMode } from './layout-mode';
import { PanelDivider } from './PanelDivider';
import { closePanel } from './panel-controls';
import { usePanelStore } from './panel-store';
import { ShortcutHelpDialog } from './ShortcutHelpDialog';
import { SidebarProvider } from './sidebar-provider';
import type { FrameServices } from '../frame-services';
import type { Screens } from '../navigation/screens';
import type { LayoutSlots } from './slots';

function capitalise(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** Speaks the title of the primary view once per view and entity. */
function useViewTitleAnnouncements(): void {
  const currentView = useNavigationStore((s) => s.currentView);
  const selectedEntityId = useNavigationStore((s) => s.selectedEntityId);
  useEffect(() => {
    const title = VIEW_TITLES[currentView];
    if (title) announce(title, 'polite');
  }, [currentView, selectedEntityId]);
}

/** Every move through the history, to the same view too, lands focus in the view shown. */
function useFocusArrival(): void {
  useEffect(
    () =>
      useNavigationStore.subscribe((next, prev) => {
        if (next.backStack !== prev.backStack || next.forwardStack !== prev.forwardStack || next.currentView !== prev.currentView || next.selectedEntityId !== prev.selectedEntityId) {
          arriveAtView();
        }
      }),
    [],
  );
}

export interface AppLayoutProps {
  slots: LayoutSlots;
  screens: Screens;
  frame: FrameServices;
}

export function AppLayout({ slots, screens, frame }: AppLayoutProps) {
  const mode = useLayoutMode();
  const compact = mode === 'compact';
  const full = mode === 'full';
  const touchOnly = useIsTouchOnly();
  const sidebarMode = useSidebarMode(compact);
  const sidebarWidth = useSidebarWidth();

  const currentView = useNavigationStore((s) => s.currentView);
  const primaryUnsaved = useNavigationStore((s) => s.unsavedChangesActive);
  const secondaryUnsaved = useNavigationStore((s) => s.secondaryUnsavedChangesActive);

  const isOpen = usePanelStore((s) => s.isOpen);
  const secondaryView = usePanelStore((s) => s.secondaryView);
  const secondaryEntityId = usePanelStore((s) => s.secondaryEntityId);
  const panelWidth = usePanelStore((s) => s.panelWidthPercent);

  const rowRef = useRef<HTMLDivElement>(null);

  const panelShown = isOpen && secondaryView !== null && (full || secondaryUnsaved);
  const panelFillsWidth = panelShown && !full && !primaryUnsaved;

  // Shrinking into the compact layout closes the panel, unless closing would lose edits.
  useEffect(() => {
    if (!full && isOpen && !secondaryUnsaved) closePanel(true);
  }, [full, isOpen, secondaryUnsaved]);

  const primaryRef = useRef<HTMLElement>(null);
  const panelRef = useRef<HTMLElement>(null);
  // What had focus when the panel came up, to go back to when it is closed.
  const opener = useRef<HTMLElement | null>(null);
  const wasShown = useRef(false);
  useEffect(() => {
    if (panelShown && !wasShown.current) {
      const active = document.activeElement;
      opener.current =
        active instanceof HTMLElement && active !== document.body && !panelRef.current?.contains(active) ? active : null;
      announce('Detail panel opened', 'polite');
    }
    wasShown.current = panelShown;
  }, [panelShown]);

  useViewTitleAnnouncements();
  useFocusArrival();

  const onSidebarOpenChange = useCallback(
    (open: boolean) => {
      if (!compact) void updatePreference('sidebar_mode', open ? 'expanded' : 'rail');
    },
    [compact],
  );

  const onClosePanel = () => {
    if (!closePanel()) return;
    announce('Detail panel closed', 'polite');
    // The button that had focus goes away with the panel.
    const target = opener.current?.isConnected ? opener.current : primaryRef.current;
    opener.current = null;
    target?.focus();
  };

  const primaryBasis = panelShown ? `${100 - panelWidth}%` : '100%';

  return (
    <SidebarProvider
      open={sidebarMode === 'expanded'}
      onOpenChange={onSidebarOpenChange}
      expandedWidth={touchOnly ? '16rem' : `${sidebarWidth}px`}
    >
      {/* Above the layout, in its own room: nothing of the window lies under it. */}
      <slots.crashBanner />
      <div className="app-layout" data-slot="app-layout" data-layout-mode={mode}>
        <slots.sidebar />
        <div
          className="app-content"
          data-slot="app-content"
          style={compact && sidebarMode === 'rail' ? { marginLeft: '3rem' } : undefined}
        >
          {sidebarMode === 'hidden' && <AppHeader slots={slots} />}
          <div ref={rowRef} className="app-row" data-slot="app-row">
            <main
              ref={primaryRef}
              aria-label="Primary view"
              tabIndex={-1}
              className="primary-region"
              data-slot="primary-region"
              hidden={panelFillsWidth}
              style={{ flexBasis: primaryBasis }}
            >
              <ErrorBoundary level="region" captureError={frame.captureError}>
                <ViewRouter screens={screens} frame={frame} view={currentView} isPrimaryNavigation />
              </ErrorBoundary>
            </main>
            {panelShown && !panelFillsWidth && <PanelDivider rowRef={rowRef} storeWidth={frame.setViewPreference} />}
            {panelShown && secondaryView && (
              <aside
                ref={panelRef}
                aria-label="Detail panel"
                className="detail-panel"
                data-slot="detail-panel"
                style={{ flexBasis: panelFillsWidth ? '100%' : `${panelWidth}%` }}
              >
                <div className="detail-panel-header">
                  <span className="section-heading">{capitalise(secondaryView)}</span>
                  <Button variant="ghost" size="icon-sm" aria-label="Close detail panel" onClick={onClosePanel}>
                    <CloseIcon />
                  </Button>
                </div>
                <div className="detail-panel-body">
                  <div className="detail-panel-column">
                    <ErrorBoundary level="region" captureError={frame.captureError}>
                      <ViewRouter
                        screens={screens}
                        frame={frame}
                        view={secondaryView}
                        entityId={secondaryEntityId}
                        isPrimaryNavigation={false}
                      />
                    </ErrorBoundary>
                  </div>
                </div>
              </aside>
            )}
          </div>
        </div>
        <ToastViewport />
        <RouteNoticeOverlay />
        <ShortcutHelpDialog />
        <slots.commandPalette />
        <slots.planningSheet />
        <slots.bugReportButton />
        <slots.bugComposerHost />
      </div>
    </SidebarProvider>
  );
}
