// The records of a slide deck. A deck is stored as JSON (a document's content or a
// local-storage entry), so everything here is plain data.

export const GENERATED_SLIDE_TYPES = ['title', 'content', 'bullets', 'diagram', 'mindmap', 'section'] as const;
export type GeneratedSlideType = (typeof GENERATED_SLIDE_TYPES)[number];

// Layouts the layout picker offers, and the blocks that may be added to a slide.
export const PICKER_LAYOUTS = [
  ['full-image', 'Full Image'],
  ['image-left', 'Image Left'],
  ['image-right', 'Image Right'],
  ['image-top', 'Image Top'],
  ['image-bottom', 'Image Bottom'],
  ['two-columns', 'Two Columns'],
  ['three-columns', 'Three Columns'],
  ['sidebar-left', 'Sidebar Left'],
  ['sidebar-right', 'Sidebar Right'],
  ['centered', 'Centered'],
  ['split', 'Split 50/50'],
  ['hero-overlay', 'Hero Overlay'],
] as const;
export type PickerLayout = (typeof PICKER_LAYOUTS)[number][0];

export const BLOCK_TYPES = ['hero', 'cards', 'stats', 'steps', 'funnel', 'cycle', 'timeline', 'pyramid', 'comparison', 'callout'] as const;
export type BlockType = (typeof BLOCK_TYPES)[number];

export const EDITOR_LAYOUTS = ['two-column', 'image', 'quote', 'blank'] as const;

export const SLIDE_LAYOUTS: readonly string[] = [...GENERATED_SLIDE_TYPES, ...EDITOR_LAYOUTS, ...PICKER_LAYOUTS.map(([id]) => id), ...BLOCK_TYPES];
export type SlideLayout = GeneratedSlideType | (typeof EDITOR_LAYOUTS)[number] | PickerLayout | BlockType;

export interface SlideBlockItem {
  title: string;
  text: string;
}

export interface SlideBlock {
  type: BlockType;
  items: SlideBlockItem[];
}

export interface SlideDiagram {
  type: 'mermaid' | 'mindmap';
  code: string;
}

export interface SlideImage {
  url: string;
  alt: string;
}

export interface SlideContent {
  title?: string;
  subtitle?: string;
  /** Markdown. */
  body?: string;
  bullets?: string[];
  diagram?: SlideDiagram;
  image?: SlideImage;
  blocks?: SlideBlock[];
}

export interface SlideBackground {
  type: 'gradient' | 'solid';
  value: string;
}

export interface Slide {
  id: string;
  order: number;
  layout: SlideLayout;
  content: SlideContent;
  speakerNotes?: string;
  transition?: 'fade' | 'slide';
  background?: SlideBackground;
}

export type SpacingMode = 'compact' | 'normal' | 'spacious';

export interface BasicTheme {
  name: string;
  colors: { primary: string; secondary: string; background: string; text: string; accent: string };
  fonts: { heading: string; body: string };
  spacing: SpacingMode;
  id?: string;
}

export type BackgroundChoice = 'gradient' | 'solid';

export interface PresentationMetadata {
  sourceDocumentId?: string;
  sourceMindmapId?: string;
  createdFrom: 'both' | 'editor';
  generatedBy: 'ai' | 'user';
  createdAt: string;
  updatedAt: string;
  themeId?: string;
  /** The generation dialog's background choice; `solid` draws slides on the theme's colour. */
  background?: BackgroundChoice;
}

export interface Presentation {
  id: string;
  title: string;
  slides: Slide[];
  theme: BasicTheme;
  metadata: PresentationMetadata;
}
