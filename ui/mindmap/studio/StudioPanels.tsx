import { useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { BundledIcon } from '../icons/BundledIcon';
import type { MindmapExportFormat } from '../model/MindmapExporter';
import { categoriesOf, INITIALLY_EXPANDED, searchShapes, type ShapeEntry } from './shapeLibrary';
import { EXPORT_CHOICES } from './studioOps';
import { MINDMAP_TEMPLATES, type MindmapTemplate } from './templates';

/** Closes the `<details>` menu an item sits in. */
export function closeMenu(target: EventTarget | null): void {
  (target as HTMLElement | null)?.closest('details')?.removeAttribute('open');
}

export function TemplatesDialog({ open, onOpenChange, onChoose }: { open: boolean; onOpenChange(open: boolean): void; onChoose(template: MindmapTemplate): void }) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content mm-studio-dialog">
          <Dialog.Title className="dialog-title">Mindmap Templates</Dialog.Title>
          <Dialog.Description>Start with a pre-built template to save time</Dialog.Description>
          <div className="mm-template-grid">
            {MINDMAP_TEMPLATES.map((template) => (
              <button
                key={template.id}
                type="button"
                className="mm-template"
                onClick={() => {
                  onChoose(template);
                  onOpenChange(false);
                }}
              >
                {template.name}
              </button>
            ))}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export function ExportDialog({ open, onOpenChange, onExport }: { open: boolean; onOpenChange(open: boolean): void; onExport(format: MindmapExportFormat): boolean }) {
  const [failed, setFailed] = useState(false);
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        setFailed(false);
        onOpenChange(next);
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content mm-studio-dialog">
          <Dialog.Title className="dialog-title">Export Mindmap</Dialog.Title>
          <Dialog.Description>Choose a format to export your mindmap</Dialog.Description>
          <div className="mm-export-list">
            {EXPORT_CHOICES.map(({ format, label }) => (
              <button
                key={format}
                type="button"
                className="btn"
                onClick={() => {
                  const ok = onExport(format);
                  setFailed(!ok);
                  if (ok) setTimeout(() => onOpenChange(false), 500);
                }}
              >
                {label}
              </button>
            ))}
          </div>
          {failed ? <p role="alert">Export failed. Please try again.</p> : null}
          <p className="mm-tip">Use Mermaid formats to import into other tools. Use JSON to backup your entire mindmap structure.</p>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The "Shape Libraries" panel: search, categories, and a click adds the entry's node. */
export function ShapesPanel({ onAdd, onClose }: { onAdd(entry: ShapeEntry): void; onClose(): void }) {
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set(INITIALLY_EXPANDED));
  const found = searchShapes(search);
  const searching = search.trim() !== '';
  return (
    <aside className="mm-shapes" aria-label="Shape Libraries">
      <header>
        <strong>Shape Libraries</strong>
        <button type="button" aria-label="Close shapes panel" title="Close shapes panel" onClick={onClose}>
          ×
        </button>
      </header>
      <input type="search" placeholder="Search..." aria-label="Search shapes" value={search} onChange={(e) => setSearch(e.target.value)} />
      <div className="mm-shapes-list">
        {categoriesOf(found).map((category) => {
          const open = searching || expanded.has(category);
          return (
            <section key={category}>
              <button
                type="button"
                className="mm-shapes-category"
                aria-expanded={open}
                onClick={() =>
                  setExpanded((prev) => {
                    const next = new Set(prev);
                    if (next.has(category)) next.delete(category);
                    else next.add(category);
                    return next;
                  })
                }
              >
                {category}
              </button>
              {open ? (
                <div className="mm-shapes-grid">
                  {found
                    .filter((entry) => entry.category === category)
                    .map((entry) => (
                      <button
                        key={entry.id}
                        type="button"
                        className="mm-shape"
                        title={entry.name}
                        draggable
                        onDragStart={(e) => e.dataTransfer.setData('application/json', JSON.stringify(entry))}
                        onClick={() => onAdd(entry)}
                      >
                        {entry.icon.includes(':') ? <BundledIcon name={entry.icon} size={22} /> : <span className="mm-aws-glyph">{entry.icon === 'aws.alb' ? 'ALB' : 'EC2'}</span>}
                        <span>{entry.name}</span>
                      </button>
                    ))}
                </div>
              ) : null}
            </section>
          );
        })}
      </div>
    </aside>
  );
}
