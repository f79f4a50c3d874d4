// The commit graph canvas: forwards layout, size, theme, style and interaction state to its
// renderer and turns pointer input into node events. Wheel input scrolls the list under it.
import { useEffect, useImperativeHandle, useRef, type DragEvent, type MouseEvent, type PointerEvent, type Ref, type WheelEvent } from 'react';
import { sendCommand } from '../../bridge/commands';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { AvatarImageCache } from './avatarImageCache';
import type { GraphLayout } from './graphLayout';
import { CommitGraphRenderer } from './graphRenderer';

/** One cache per page, so every graph shares loaded and failed avatars. */
export const pageAvatarCache = new AvatarImageCache((url) => sendCommand('rpc_get_avatar', { url }));

export interface CommitGraphHandle {
  /** `jumped`: the position moved with the rows under it (a window placed elsewhere), not by a scroll. */
  setScrollTop(position: number, jumped?: boolean): void;
  setScrollLeft(position: number): void;
}

export interface CommitGraphProps {
  layoutData: GraphLayout;
  width: number;
  height: number;
  onNodeClick?(id: string): void;
  onNodeContextMenu?(id: string, at: { x: number; y: number }): void;
  onNodePointerDown?(event: PointerEvent<HTMLCanvasElement>, id: string): void;
  onNodeDragStart?(event: DragEvent<HTMLCanvasElement>, id: string): void;
  onNodeDragOver?(event: DragEvent<HTMLCanvasElement>, id: string): void;
  onNodeDrop?(event: DragEvent<HTMLCanvasElement>, id: string): void;
  onNodeDragEnd?(event: DragEvent<HTMLCanvasElement>): void;
  currentCheckoutNodeId?: string | null;
  worktreeHeadNodeIds?: string[];
  selectedNodeIds?: string[];
  interactive?: boolean;
  avatarCache?: AvatarImageCache;
  ref?: Ref<CommitGraphHandle>;
}

const NO_IDS: string[] = [];

function scrollsVertically(element: HTMLElement) {
  const overflow = getComputedStyle(element).overflowY;
  return (overflow === 'auto' || overflow === 'scroll') && element.scrollHeight - element.clientHeight > 1;
}

/** The nearest ancestor that scrolls vertically, or a virtual list's scroller inside one. */
function wheelTarget(start: HTMLElement | null): HTMLElement | null {
  for (let element = start; element; element = element.parentElement) {
    if (scrollsVertically(element)) return element;
    const inner = element.querySelector<HTMLElement>('[data-virtual-scroller]');
    if (inner && scrollsVertically(inner)) return inner;
  }
  return null;
}

export function CommitGraph({
  layoutData,
  width,
  height,
  onNodeClick,
  onNodeContextMenu,
  onNodePointerDown,
  onNodeDragStart,
  onNodeDragOver,
  onNodeDrop,
  onNodeDragEnd,
  currentCheckoutNodeId = null,
  worktreeHeadNodeIds = NO_IDS,
  selectedNodeIds = NO_IDS,
  interactive = true,
  avatarCache = pageAvatarCache,
  ref,
}: CommitGraphProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const rendererRef = useRef<CommitGraphRenderer | null>(null);
  if (rendererRef.current === null) rendererRef.current = new CommitGraphRenderer(avatarCache);
  const renderer = rendererRef.current;

  const enableGravity = useLayoutStore((state) => state.enableGravity);
  const themeMode = useLayoutStore((state) => state.themeMode);
  const graphStyle = useLayoutStore((state) => state.graphStyle);
  const selectedCommitId = useHistory((state) => state.selectedCommitId);
  const hoveredCommitId = useHistory((state) => state.hoveredCommitId);
  const draggingRef = useHistory((state) => state.draggingRef);
  const dropTargetCommitId = useHistory((state) => state.dropTargetCommitId);

  useImperativeHandle(
    ref,
    () => ({
      setScrollTop: (position: number, jumped?: boolean) => renderer.setScrollTop(position, jumped),
      setScrollLeft: (position: number) => renderer.setScrollLeft(position),
    }),
    [renderer],
  );

  useEffect(() => {
    if (!canvasRef.current) return undefined;
    renderer.attach(canvasRef.current);
    return () => renderer.detach();
  }, [renderer]);
  useEffect(() => renderer.setGraphStyle(graphStyle || 'cyber'), [renderer, graphStyle]);
  useEffect(() => renderer.setThemeMode(themeMode !== 'light'), [renderer, themeMode]);
  useEffect(() => renderer.setEnableGravity(enableGravity), [renderer, enableGravity]);
  useEffect(() => renderer.setData(layoutData), [renderer, layoutData]);
  useEffect(() => {
    if (width > 0 && height > 0) renderer.setSize(width, height);
  }, [renderer, width, height]);
  useEffect(() => {
    renderer.setInteractionState({
      hoveredNodeId: hoveredCommitId,
      selectedNodeId: selectedCommitId,
      selectedNodeIds,
      currentCheckoutNodeId,
      worktreeHeadNodeIds,
      draggedRef: draggingRef,
      dropTargetNodeId: dropTargetCommitId,
    });
  }, [renderer, hoveredCommitId, selectedCommitId, selectedNodeIds, currentCheckoutNodeId, worktreeHeadNodeIds, draggingRef, dropTargetCommitId]);

  const hit = (event: { clientX: number; clientY: number }) => {
    const box = canvasRef.current?.getBoundingClientRect();
    return box ? renderer.hitTest(event.clientX - box.left, event.clientY - box.top) : null;
  };

  const onMouseMove = (event: MouseEvent<HTMLCanvasElement>) => {
    if (!interactive) return;
    const id = hit(event);
    const history = useHistory.getState();
    if (history.draggingRef) {
      if (id !== history.dropTargetCommitId) history.setDropTarget(id);
    } else if (id !== history.hoveredCommitId) history.setHoveredCommit(id);
  };
  const onMouseLeave = () => {
    if (!interactive) return;
    const history = useHistory.getState();
    if (!history.draggingRef && history.hoveredCommitId !== null) history.setHoveredCommit(null);
    if (history.dropTargetCommitId !== null) history.setDropTarget(null);
  };
  const onClick = (event: MouseEvent<HTMLCanvasElement>) => {
    const id = interactive ? hit(event) : null;
    if (id) onNodeClick?.(id);
  };
  const onContextMenu = (event: MouseEvent<HTMLCanvasElement>) => {
    event.preventDefault();
    const id = interactive ? hit(event) : null;
    if (id) onNodeContextMenu?.(id, { x: event.pageX, y: event.pageY });
  };
  const onPointerDown = (event: PointerEvent<HTMLCanvasElement>) => {
    const id = interactive ? hit(event) : null;
    if (id) onNodePointerDown?.(event, id);
  };
  const onDragStart = (event: DragEvent<HTMLCanvasElement>) => {
    const id = interactive ? hit(event) : null;
    if (!id || !onNodeDragStart) {
      event.preventDefault();
      return;
    }
    event.stopPropagation();
    onNodeDragStart(event, id);
  };
  const dragTo = (handler: ((event: DragEvent<HTMLCanvasElement>, id: string) => void) | undefined) => (event: DragEvent<HTMLCanvasElement>) => {
    const id = interactive ? hit(event) : null;
    if (!id || !handler) return;
    event.stopPropagation();
    handler(event, id);
  };
  const onWheel = (event: WheelEvent<HTMLCanvasElement>) => {
    const target = wheelTarget(canvasRef.current?.parentElement ?? null);
    if (target) target.scrollTop += event.deltaY;
  };

  const cursor = draggingRef ? 'grabbing' : hoveredCommitId ? 'grab' : 'default';
  return (
    <canvas
      ref={canvasRef}
      data-testid="commit-graph"
      style={{ cursor, display: 'block' }}
      draggable={interactive && Boolean(onNodeDragStart)}
      onMouseMove={onMouseMove}
      onMouseLeave={onMouseLeave}
      onClick={onClick}
      onContextMenu={onContextMenu}
      onPointerDown={onPointerDown}
      onDragStart={onDragStart}
      onDragOver={dragTo(onNodeDragOver)}
      onDrop={dragTo(onNodeDrop)}
      onDragEnd={(event) => onNodeDragEnd?.(event)}
      onWheel={onWheel}
    />
  );
}
