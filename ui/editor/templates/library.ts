import { sanitizeEntryName } from '../../data/names';
import { COLLECTIONS, TEMPLATES, type TemplateCategory, type TemplateCollection, type TemplateEntry, type TemplateType } from './catalogue';
import { templateDates } from './dates';

export const RECENT_TEMPLATES_KEY = 'kavrinel_recent_templates';
export const MAX_RECENT = 10;

type Store = Pick<Storage, 'getItem' | 'setItem'>;

function defaultStore(): Store | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored recent list; anything but an array of strings is ignored. */
export function readRecent(store: Store | null): string[] {
  try {
    const parsed: unknown = JSON.parse(store?.getItem(RECENT_TEMPLATES_KEY) ?? '[]');
    return Array.isArray(parsed) && parsed.every((id) => typeof id === 'string') ? parsed.slice(0, MAX_RECENT) : [];
  } catch {
    return [];
  }
}

function includes(haystack: string | undefined, needle: string): boolean {
  return (haystack ?? '').toLowerCase().includes(needle);
}

export interface TemplateFilters {
  type?: TemplateType;
  category?: TemplateCategory;
  collection?: string;
}

/** The template catalogue's operations and the recently-used list. */
export class TemplateLibrary {
  private recent: string[];

  constructor(
    private readonly store: Store | null = defaultStore(),
    private readonly now: () => Date = () => new Date(),
  ) {
    this.recent = readRecent(store);
  }

  all(): readonly TemplateEntry[] {
    return TEMPLATES;
  }
  byCategory(category: TemplateCategory): TemplateEntry[] {
    return TEMPLATES.filter((t) => t.category === category);
  }
  byType(type: TemplateType): TemplateEntry[] {
    return TEMPLATES.filter((t) => t.type === type);
  }
  byId(id: string): TemplateEntry | undefined {
    return TEMPLATES.find((t) => t.id === id);
  }
  /** Case-insensitive substring of the name, description, a tag or the collection id. */
  search(query: string): TemplateEntry[] {
    const q = query.trim().toLowerCase();
    if (!q) return [...TEMPLATES];
    return TEMPLATES.filter((t) => includes(t.name, q) || includes(t.description, q) || t.tags.some((tag) => includes(tag, q)) || includes(t.collection, q));
  }
  featured(): TemplateEntry[] {
    return TEMPLATES.filter((t) => t.featured === true);
  }
  popular(n = 10): TemplateEntry[] {
    return [...this.featured(), ...TEMPLATES.filter((t) => t.featured !== true)].slice(0, n);
  }
  /** The collection's templates in its own order; ids naming no template are skipped. */
  byCollection(id: string): TemplateEntry[] {
    const collection = COLLECTIONS.find((c) => c.id === id);
    return (collection?.templateIds ?? []).map((tid) => this.byId(tid)).filter((t): t is TemplateEntry => t !== undefined);
  }
  collections(): readonly TemplateCollection[] {
    return COLLECTIONS;
  }
  featuredCollections(): TemplateCollection[] {
    return COLLECTIONS.filter((c) => c.featured);
  }
  recentlyUsed(n = 5): TemplateEntry[] {
    return this.recent
      .map((id) => this.byId(id))
      .filter((t): t is TemplateEntry => t !== undefined)
      .slice(0, n);
  }
  recentIds(): readonly string[] {
    return this.recent;
  }
  /** Moves the id to the front of the recent list (at most ten) and stores it. */
  trackUsage(id: string): void {
    this.recent = [id, ...this.recent.filter((r) => r !== id)].slice(0, MAX_RECENT);
    try {
      this.store?.setItem(RECENT_TEMPLATES_KEY, JSON.stringify(this.recent));
    } catch {
      // not remembered
    }
  }
  /** Featured templates not used recently, topped up with other unused ones in catalogue order. */
  recommended(n = 6): TemplateEntry[] {
    const used = new Set(this.recent);
    const fresh = TEMPLATES.filter((t) => !used.has(t.id));
    return [...fresh.filter((t) => t.featured === true), ...fresh.filter((t) => t.featured !== true)].slice(0, n);
  }
  advancedSearch(query: string, filters: TemplateFilters = {}): TemplateEntry[] {
    return this.search(query).filter(
      (t) => (!filters.type || t.type === filters.type) && (!filters.category || t.category === filters.category) && (!filters.collection || t.collection === filters.collection),
    );
  }
  countsByCategory(): Record<TemplateCategory, number> {
    const counts: Record<TemplateCategory, number> = { work: 0, personal: 0, education: 0, other: 0 };
    for (const t of TEMPLATES) counts[t.category]++;
    return counts;
  }
  countsByType(): Record<TemplateType, number> {
    const counts: Record<TemplateType, number> = { markdown: 0, mindmap: 0, presentation: 0 };
    for (const t of TEMPLATES) counts[t.type]++;
    return counts;
  }
  total(): number {
    return TEMPLATES.length;
  }
  /** The template's text with today's dates: taken now, when the document is created. */
  contentOf(template: TemplateEntry): string {
    return template.content(templateDates(this.now()));
  }
}

/**
 * A document title from a wanted name: characters a file name cannot hold
 * become "-" (so "1:1 Meeting" stays readable), then the usual name cleaning.
 */
export function documentTitle(name: string, fallback: string): string {
  // eslint-disable-next-line no-control-regex
  const cleaned = sanitizeEntryName(String(name ?? '').replace(/[<>:"/\\|?*\u0000-\u001f]/g, '-'));
  return cleaned.replace(/^-+$/, '') || fallback;
}

export const BLANK_TITLE = 'Untitled Document';

/** What a blank document starts with. */
export function blankContent(title: string): string {
  return `# ${title}\n\n`;
}

/** The single library of the interface; templates and recent use are read once. */
let shared: TemplateLibrary | null = null;
export function templateLibrary(): TemplateLibrary {
  shared ??= new TemplateLibrary();
  return shared;
}
