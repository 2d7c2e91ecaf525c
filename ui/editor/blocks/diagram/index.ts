export { cleanDiagramCode } from './cleanDiagramCode';
export {
  configureDiagramRenderer,
  currentDiagramConfig,
  loadDiagramEngine,
  setDiagramEngineLoader,
  GUARDED_KEYS,
  INSERT_DIALOG_CONFIG,
  MERMAID_BASE_CONFIG,
  type DiagramEngine,
  type DiagramEngineLoader,
} from './renderer';
export { renderDiagram, removeRenderLeftovers, newRenderId, isModuleLoadFailure } from './renderQueue';
export { animateDiagram, attachNodeTooltip } from './animate';
export { DiagramBlockView, diagramNodeView, clampDiagramWidth, DIAGRAM_MIN_WIDTH, DIAGRAM_MAX_WIDTH } from './diagramView';
export { EditDiagramDialog } from './EditDiagramDialog';
export { InsertDiagramDialog } from './InsertDiagramDialog';
export { insertDiagram, DEFAULT_INSERTED_DIAGRAM } from './insertDiagram';
export { DIAGRAM_TEMPLATES, type DiagramTemplate } from './templates';
export { readFrontMatter, initDirective, fitPreviewSvg, finalDiagramCode, DIAGRAM_THEMES, DIAGRAM_LAYOUTS } from './dialogOptions';
