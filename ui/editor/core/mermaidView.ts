// The diagram block lives in editor/blocks/diagram; the core keeps these names for its own users.
export { cleanDiagramCode, clampDiagramWidth, MERMAID_BASE_CONFIG, diagramNodeView as mermaidNodeView } from '../blocks/diagram';
