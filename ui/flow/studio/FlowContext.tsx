import { createContext, useContext } from 'react';
import type { FlowNodeData } from '../model/types';

export interface FlowNodeActions {
  /** Every in-place edit of a node goes through here (and through the store's `updateNodeData`). */
  updateNodeData(nodeId: string, partial: FlowNodeData): void;
}

export const FlowNodeActionsContext = createContext<FlowNodeActions>({ updateNodeData: () => undefined });

export function useFlowNodeActions(): FlowNodeActions {
  return useContext(FlowNodeActionsContext);
}
