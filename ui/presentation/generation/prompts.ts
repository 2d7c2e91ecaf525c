// The texts sent to the model. Each request asks for one small JSON object (or plain
// text for notes) so that one answer can be checked on its own.
import type { EditorAnalysis, MapAnalysis } from '../model/ContentAnalyzer';

export const SLIDE_TYPE_GUIDE = [
  'SLIDE TYPE GUIDE:',
  '- title: opening slide with the presentation title and a subtitle',
  '- section: divider that introduces a major topic',
  '- content: a short paragraph with one clear message',
  '- bullets: 3-5 short points',
  '- diagram: a visual slide built from one of the available diagrams',
  '- mindmap: the mindmap as a roadmap or overview',
].join('\n');

export const STRUCTURE_RULES = [
  'Start with a title slide (use first heading or mindmap root)',
  'Use section dividers for major topics (H1 headings)',
  'Convert diagrams into visual slides',
  'Use mindmap for roadmap/timeline slides if available',
  'Keep it concise: 8-12 slides ideal (max 15)',
  'End with conclusion or next steps',
  'Prioritize visual slides over text-heavy ones',
  'Each slide should have ONE clear message',
];

export function structurePrompt(editor: EditorAnalysis, map: MapAnalysis | null): string {
  const lines: string[] = [
    'You are a presentation expert. Analyze this content and suggest an optimal slide structure for a professional presentation.',
    '',
    'EDITOR CONTENT:',
    `- Headings: ${editor.headings.length}`,
    `- Sections: ${editor.sections.length}`,
    `- Diagrams: ${editor.diagrams.length}`,
    `- Word count: ${editor.wordCount}`,
    '',
    'Key Sections:',
    ...editor.headings.map((h) => `${'  '.repeat(Math.max(0, h.level - 1))}- Level ${h.level}: ${h.text}`),
  ];
  if (editor.diagrams.length > 0) lines.push('', 'Available Diagrams:', ...editor.diagrams.map((d) => `- ${d.type} diagram`));
  lines.push('', 'MINDMAP STRUCTURE:');
  if (map && map.rootNode) {
    lines.push(`- Root: ${map.rootNode.label}`, `- Depth: ${map.depth} levels`, `- Branches: ${map.branches.length}`, `- Tasks: ${map.tasks.length}`);
    if (map.insights) lines.push('', `Insights: ${map.insights}`);
  } else lines.push('No mindmap data');
  lines.push(
    '',
    'Respond with JSON only, in this shape:',
    '{"suggestedSlides": [{"type": "title|content|bullets|diagram|mindmap|section", "title": "...", "content": "what the slide should say", "source": "editor|mindmap|both", "priority": "essential|optional"}], "totalSlides": 0, "estimatedDuration": "...", "rationale": "..."}',
    '',
    'RULES:',
    ...STRUCTURE_RULES.map((rule, i) => `${i + 1}. ${rule}`),
    '',
    SLIDE_TYPE_GUIDE,
  );
  return lines.join('\n');
}

export function contentPrompt(title: string, purpose: string, source: string | null): string {
  return [
    'Create concise slide content for a professional presentation.',
    '',
    `SLIDE TITLE: ${title}`,
    `SLIDE PURPOSE: ${purpose}`,
    'SOURCE CONTENT:',
    source ?? 'Create content based on the title and purpose above',
    '',
    'Respond with JSON only, in this shape:',
    '{"title": "slide title", "body": "2-3 sentences in Markdown, **bold** for emphasis", "keyTakeaway": "one sentence"}',
    '',
    'RULES:',
    '- Extremely concise',
    '- Active voice',
    '- No jargon',
    '- Visually scannable',
    '- One key message',
  ].join('\n');
}

export function bulletsPrompt(title: string, context: string, source: string | null): string {
  return [
    'Create 3-5 bullet points for a presentation slide.',
    '',
    `SLIDE TITLE: ${title}`,
    `CONTEXT: ${context}`,
    'SOURCE CONTENT:',
    source ?? 'Generate from context',
    '',
    'Respond with JSON only, in this shape:',
    '{"title": "slide title", "bullets": ["point one", "point two", "point three"]}',
    '',
    'RULES:',
    '- 3-5 bullets',
    '- 5-10 words each',
    '- Start with action verbs',
    '- No sub-bullets',
    '- Fragments are fine',
    '- Focus on key takeaways',
  ].join('\n');
}

export function notesPrompt(slide: { title?: string; body?: string; bullets?: string[] }): string {
  return [
    'Generate speaker notes for this presentation slide.',
    '',
    `SLIDE TITLE: ${slide.title || 'N/A'}`,
    `SLIDE CONTENT: ${slide.body ?? ''}`,
    'BULLETS:',
    ...(slide.bullets ?? []).map((b) => `- ${b}`),
    '',
    'Respond with 2-3 sentences that the presenter should say.',
    '- Be conversational',
    '- Add context beyond what is on the slide',
    '- Include a transition to the next topic',
    '- Use a natural speaking style',
    '',
    'Do NOT use markdown formatting. Just plain text.',
  ].join('\n');
}
