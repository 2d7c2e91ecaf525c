// The prompts of the map operations. Node text is embedded as the user wrote it:
// whatever it says, the answer is still read by the shape checks in answers.ts.

import { MapIndex, type MapSnapshot } from './mapText';
import type { EnhanceMode } from './answers';

export type ChildStyle = 'concise' | 'detailed' | 'creative' | string;

export function childNodesPrompt(index: MapIndex, parentId: string, count: number, style: ChildStyle, focus?: string): string {
  const map = index.map;
  const parent = index.byId.get(parentId)!;
  const path = index.ancestorPath(parentId);
  const siblings = index.siblings(parentId);
  const parts = [
    `You are a mindmap expansion expert. Generate ${count} child nodes for a mindmap.`,
    '',
    '**CONTEXT:**',
    `- Mindmap Title: ${map.title}`,
    `- Total Nodes: ${map.nodes.length}`,
    '',
    '**PARENT NODE:**',
    `${path.length > 0 ? `Path: ${path.join(' → ')} → ` : ''}**${parent.label}**`,
  ];
  if (parent.description) parts.push(`Description: ${parent.description}`);
  parts.push('', '**EXISTING STRUCTURE:**', index.structureDescription());
  if (siblings.length > 0) parts.push('', "**SIBLING NODES (already exist, don't duplicate):**", ...siblings.map((s) => `- ${s}`));
  parts.push(
    '',
    '**TASK:**',
    `Generate ${count} ${style} child nodes for "${parent.label}" that:`,
    '1. Are logically connected to the parent',
    "2. Don't duplicate existing siblings",
    '3. Fit the overall mindmap structure',
    `4. ${focus ? `Focus specifically on: ${focus}` : 'Cover different aspects/sub-topics'}`,
    '',
    '**OUTPUT FORMAT (JSON array):**',
    '[',
    '  {"label": "Clear, concise label", "description": "Brief explanation (1-2 sentences)"}',
    ']',
    '',
    'Generate ONLY the JSON array, no other text.',
  );
  return parts.join('\n');
}

export function mapFromPromptPrompt(request: string, context: string | undefined, depth: number, style: string): string {
  const parts = [`You are a mindmap creation expert. Create a comprehensive mindmap structure.`, '', '**USER REQUEST:**', request];
  if (context) parts.push('', '**DOCUMENT CONTEXT:**', `${context.slice(0, 1000)}...`);
  parts.push(
    '',
    '**TASK:**',
    `Create a ${style} mindmap with ${depth} levels of depth that covers:`,
    '1. Main concepts and themes',
    '2. Logical sub-topics and relationships',
    '3. Actionable items where relevant',
    '',
    '**OUTPUT FORMAT (JSON):**',
    '{',
    '  "title": "Mindmap Title",',
    '  "nodes": [',
    '    {"id": "root", "label": "Main Topic", "description": "Overview", "level": 0},',
    '    {"id": "node-1", "label": "Sub-topic", "description": "Details", "level": 1, "parent": "root"}',
    '  ],',
    '  "edges": [',
    '    {"source": "root", "target": "node-1"}',
    '  ]',
    '}',
    '',
    'Output ONLY the JSON, no other text.',
  );
  return parts.join('\n');
}

const ENHANCE_TASKS: Record<EnhanceMode, string> = {
  label: 'Improve the label to be clearer and more professional.',
  description: 'Write a concise 1-2 sentence description.',
  both: 'Improve both the label and description.',
};

export function enhancePrompt(index: MapIndex, nodeId: string, mode: EnhanceMode): string {
  const node = index.byId.get(nodeId)!;
  const path = index.ancestorPath(nodeId);
  const fields: string[] = [];
  if (mode !== 'description') fields.push('  "label": "Improved label"');
  if (mode !== 'label') fields.push('  "description": "Clear, concise description"');
  return [
    'You are a mindmap refinement expert. Enhance this node.',
    '',
    '**MINDMAP CONTEXT:**',
    `- Title: ${index.map.title}`,
    `- Path: ${path.length > 0 ? `${path.join(' → ')} → ` : ''}**${node.label}**`,
    '',
    '**CURRENT NODE:**',
    `- Label: ${node.label}`,
    `- Description: ${node.description || '(none)'}`,
    '',
    '**TASK:**',
    ENHANCE_TASKS[mode],
    '',
    '**OUTPUT FORMAT (JSON):**',
    '{',
    fields.join(',\n'),
    '}',
    '',
    'Output ONLY the JSON, no other text.',
  ].join('\n');
}

export function connectionsPrompt(index: MapIndex, max: number): string {
  const map = index.map;
  const label = (id: string) => index.byId.get(id)?.label ?? id;
  const existing = map.edges.map((e) => `${label(e.source)} → ${label(e.target)}`);
  return [
    'You are a mindmap structure expert. Analyze this mindmap and suggest meaningful connections.',
    '',
    '**MINDMAP:**',
    `- Title: ${map.title}`,
    `- Nodes: ${map.nodes.length}`,
    '',
    '**STRUCTURE:**',
    index.structureDescription(),
    '',
    '**EXISTING CONNECTIONS:**',
    ...existing,
    '',
    '**TASK:**',
    `Suggest up to ${max} NEW connections that:`,
    '1. Are semantically meaningful',
    "2. Don't duplicate existing connections",
    '3. Add value to understanding the relationships',
    '',
    '**OUTPUT FORMAT (JSON array):**',
    '[',
    '  {"source": "node-id-1", "target": "node-id-2", "reason": "Why these should be connected"}',
    ']',
    '',
    `Available node IDs: ${map.nodes.map((n) => `"${n.id}"`).join(', ')}`,
    '',
    'Output ONLY the JSON array, no other text.',
  ].join('\n');
}

export function auditPrompt(map: MapSnapshot): string {
  return [
    'Analyze this mindmap and provide a quality assessment:',
    '',
    `Title: ${map.title}`,
    `Nodes: ${map.nodes.length}`,
    `Connections: ${map.edges.length}`,
    '',
    'Structure:',
    ...map.nodes.map((n) => `- ${n.label}${n.description ? ` (${n.description})` : ''}`),
    '',
    'Provide a JSON response:',
    '{',
    '  "score": 0-100,',
    '  "summary": "Brief overall assessment",',
    '  "strengths": ["strength 1", "strength 2"],',
    '  "issues": [{"type": "structure|content|balance", "severity": "low|medium|high", "description": "Issue description"}],',
    '  "suggestions": ["suggestion 1", "suggestion 2"]',
    '}',
  ].join('\n');
}

export function reorganisePrompt(map: MapSnapshot, counts: { orphans: number; overloaded: number; chains: number }): string {
  return [
    'Analyze this mindmap structure and suggest improvements:',
    '',
    `Title: ${map.title}`,
    `Nodes: ${map.nodes.length}`,
    `Connections: ${map.edges.length}`,
    '',
    'Issues found:',
    `- Orphaned nodes: ${counts.orphans}`,
    `- Overloaded nodes (10+ children): ${counts.overloaded}`,
    `- Single-child chains: ${counts.chains}`,
    '',
    'Current structure:',
    ...map.nodes.map((n) => `- ${n.label}`),
    '',
    '1. Which nodes should be grouped into milestones?',
    '2. Which nodes should be merged?',
    '3. Which nodes should be moved to different parents?',
    '4. Which intermediate nodes should be added?',
    '',
    'Respond with JSON:',
    '{',
    '  "summary": "Brief summary of suggested changes",',
    '  "groupings": [{"milestone": "Milestone name", "nodeIds": ["id1", "id2"]}],',
    '  "merges": [{"nodeIds": ["id1", "id2"], "newLabel": "Merged label"}],',
    '  "moves": [{"nodeId": "id", "newParentId": "parent-id", "reason": "Why"}],',
    '  "score": 0-100',
    '}',
  ].join('\n');
}
