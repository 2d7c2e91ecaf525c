import { createContext, useContext } from 'react';

/**
 * What nodes may ask of the studio. It reaches them through context rather
 * than through node data, so saved records stay plain data.
 */
export interface StudioActions {
  addChild(parentId: string): void;
  deleteNode(id: string): void;
  deleteMilestone(id: string): void;
  renameNode(id: string, label: string): void;
  /** The assistant's "AI Enhance" on a node; the button is absent until the assistant fills it. */
  aiEnhance?(id: string): void;
}

const noop: StudioActions = { addChild: () => undefined, deleteNode: () => undefined, deleteMilestone: () => undefined, renameNode: () => undefined };

export const StudioActionsContext = createContext<StudioActions>(noop);

export const useStudioActions = (): StudioActions => useContext(StudioActionsContext);

export type NodeStyleName = 'gradient' | 'simple' | 'border-only';

/** How `mindNode`s are drawn; a page setting, never saved with the nodes. */
export const NodeStyleContext = createContext<NodeStyleName>('gradient');

export const useNodeStyle = (): NodeStyleName => useContext(NodeStyleContext);
