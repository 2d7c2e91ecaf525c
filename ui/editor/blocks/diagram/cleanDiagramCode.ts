// Words that open a diagram; prose pasted above a diagram starts with none of them.
const DIAGRAM_START =
  /^(flowchart|graph|sequenceDiagram|classDiagram|stateDiagram|erDiagram|pie|gantt|journey|mindmap|gitGraph|quadrantChart|timeline|sankey|block|packet|xychart|kanban|architecture|%%\{)/i;
// Keys a document's front matter can leave behind at the end of a fenced block.
const FRONT_MATTER_KEY = /^(tags|title|description|robots|lang|dir|breaks|GA|disqus|slideOptions|type)\s*:/i;

/**
 * cleanDiagramCode returns the part of `code` the renderer should see: from the
 * first line that opens a diagram, without trailing blank lines and stray
 * front-matter keys. The stored code is never rewritten with it.
 */
export function cleanDiagramCode(code: string): string {
  let lines = code.split(/\r?\n/);
  const first = lines.findIndex((line) => DIAGRAM_START.test(line.trim()));
  if (first > 0) lines = lines.slice(first);
  while (lines.length && (lines[lines.length - 1].trim() === '' || FRONT_MATTER_KEY.test(lines[lines.length - 1].trim()))) lines.pop();
  return lines.join('\n').trim();
}
