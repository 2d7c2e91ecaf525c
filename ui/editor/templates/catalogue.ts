import type { TemplateDates } from './dates';
import * as J from './contentsJson';
import * as P from './contentsPersonal';
import * as W from './contentsWork';

export type TemplateType = 'markdown' | 'mindmap' | 'presentation';
export type TemplateCategory = 'work' | 'personal' | 'education' | 'other';

/** A catalogue entry; `content` is written when a document is created from it. */
export interface TemplateEntry {
  id: string;
  name: string;
  description: string;
  type: TemplateType;
  icon: string;
  category: TemplateCategory;
  tags: readonly string[];
  collection?: string;
  featured?: boolean;
  previewSnippet: string;
  content: (dates: TemplateDates) => string;
}

export const CATEGORIES: Record<TemplateCategory, { label: string; icon: string }> = {
  work: { label: 'Work', icon: '💼' },
  personal: { label: 'Personal', icon: '👤' },
  education: { label: 'Education', icon: '🎓' },
  other: { label: 'Other', icon: '📁' },
};

export const TYPES: Record<TemplateType, { label: string; icon: string }> = {
  markdown: { label: 'Document', icon: '📝' },
  mindmap: { label: 'Mindmap', icon: '🧠' },
  presentation: { label: 'Presentation', icon: '🎤' },
};

type Row = [id: string, name: string, type: TemplateType, icon: string, category: TemplateCategory, collection: string | undefined, featured: boolean | undefined, description: string, tags: string[], preview: string, content: (d: TemplateDates) => string];

const ROWS: Row[] = [
  ['meeting-notes', 'Meeting Notes', 'markdown', '📝', 'work', 'productivity', true, 'Agenda, decisions and actions for any meeting', ['meeting', 'notes', 'minutes', 'actions'], 'A meeting record with a details table, decision log and action register.', W.meetingNotes],
  ['project-brief', 'Project Brief', 'markdown', '📋', 'work', undefined, undefined, 'Align a team on goals, scope and plan', ['project', 'planning', 'scope', 'brief'], 'Summary, outcomes, scope, milestones, risks and approval in one page.', W.projectBrief],
  ['prd', 'Product Requirements (PRD)', 'markdown', '🎯', 'work', undefined, undefined, 'Specify a feature from problem to launch', ['product', 'requirements', 'spec', 'feature'], 'Fourteen sections from the problem definition to the decision log.', W.prd],
  ['blog-post', 'Blog Post', 'markdown', '✍️', 'personal', undefined, undefined, 'Plan, draft and distribute an article', ['blog', 'writing', 'article', 'content'], 'An editorial brief, outline, draft and distribution plan.', P.blogPost],
  ['weekly-report', 'Weekly Report', 'markdown', '📊', 'work', undefined, undefined, 'Status, risks and priorities for the week', ['report', 'status', 'weekly', 'update'], 'A dashboard of outcomes, commitments, asks and next-week priorities.', W.weeklyReport],
  ['project-roadmap', 'Project Roadmap', 'mindmap', '🗺️', 'work', undefined, undefined, 'Phases and milestones as a mind map', ['roadmap', 'project', 'planning'], 'Discovery, design, build and launch branches.', J.projectRoadmap],
  ['brainstorm', 'Brainstorming Session', 'mindmap', '💡', 'work', undefined, undefined, 'Collect problems, ideas and questions', ['brainstorm', 'ideas', 'creative'], 'A central idea with branches for problems, ideas and questions.', J.brainstorm],
  ['pitch-deck', 'Pitch Deck', 'presentation', '🚀', 'work', 'business', true, 'Tell investors your story in eight slides', ['pitch', 'startup', 'investors', 'presentation'], 'Problem, solution, market, model, traction, team and the ask.', J.pitchDeck],
  ['standup-notes', 'Daily Standup', 'markdown', '🌅', 'work', 'productivity', false, 'A short daily delivery check-in', ['standup', 'agile', 'scrum', 'daily'], 'Team updates, blockers and follow-ups in a few minutes.', W.standupNotes],
  ['sprint-planning', 'Sprint Planning', 'markdown', '🏃', 'work', 'productivity', undefined, 'Set the sprint goal and commit to a backlog', ['sprint', 'agile', 'scrum', 'planning'], 'Goal, prioritised backlog, capacity and risks.', W.sprintPlanning],
  ['retrospective', 'Sprint Retrospective', 'markdown', '🔄', 'work', undefined, undefined, 'Look back on a sprint and agree improvements', ['retrospective', 'agile', 'scrum', 'team'], 'What went well, what to improve, actions and metrics.', W.retrospective],
  ['one-on-one', '1:1 Meeting', 'markdown', '👥', 'work', undefined, undefined, 'A regular conversation with a report or manager', ['one-on-one', 'meeting', 'management', 'feedback'], 'Check-in, agenda, notes and actions for a 1:1.', W.oneOnOne],
  ['okr-template', 'OKR Template', 'markdown', '🎯', 'work', 'business', true, 'Objectives and key results for the quarter', ['okr', 'goals', 'objectives', 'quarterly'], 'Three objectives with measurable key results and progress.', W.okrTemplate],
  ['swot-analysis', 'SWOT Analysis', 'markdown', '📊', 'work', 'business', undefined, 'Strengths, weaknesses, opportunities, threats', ['swot', 'strategy', 'analysis'], 'The four quadrants and the actions they suggest.', W.swotAnalysis],
  ['competitive-analysis', 'Competitive Analysis', 'markdown', '🏆', 'work', 'business', undefined, 'Compare features and pricing with competitors', ['competitors', 'market', 'analysis', 'strategy'], 'Feature and pricing tables with recommendations.', W.competitiveAnalysis],
  ['user-interview', 'User Interview', 'markdown', '🎤', 'work', undefined, undefined, 'Guide and notes for a user interview', ['research', 'user', 'interview', 'ux'], 'Participant profile, questions, insights and quotes.', W.userInterview],
  ['daily-journal', 'Daily Journal', 'markdown', '📔', 'personal', 'personal', true, 'Intentions in the morning, reflection at night', ['journal', 'daily', 'reflection', 'mindfulness'], 'Morning intentions, gratitude, reflections and wind-down.', P.dailyJournal],
  ['gratitude-journal', 'Gratitude Journal', 'markdown', '🙏', 'personal', 'personal', undefined, 'A week of gratitude prompts', ['gratitude', 'journal', 'wellbeing'], 'One section per weekday with three prompts.', P.gratitudeJournal],
  ['weekly-review', 'Weekly Review', 'markdown', '📅', 'personal', 'personal', undefined, 'Review the week and plan the next', ['review', 'weekly', 'reflection', 'planning'], 'Ratings, accomplishments, lessons and next week’s focus.', P.weeklyReview],
  ['goal-setting', 'Goal Setting', 'markdown', '🎯', 'personal', 'personal', true, 'Turn a vision into SMART goals', ['goals', 'smart', 'planning', 'growth'], 'Vision, goals with steps, obstacles and check-ins.', P.goalSetting],
  ['habit-tracker', 'Habit Tracker', 'markdown', '✨', 'personal', 'personal', undefined, 'Track daily habits week by week', ['habits', 'tracking', 'routine'], 'A weekly grid, monthly summary and reflections.', P.habitTracker],
  ['book-notes', 'Book Notes', 'markdown', '📚', 'personal', undefined, undefined, 'Capture what a book taught you', ['book', 'reading', 'notes', 'summary'], 'Book details, summary, takeaways and chapter notes.', P.bookNotes],
  ['trip-planner', 'Trip Planner', 'markdown', '✈️', 'personal', undefined, undefined, 'Plan a trip from checklist to budget', ['travel', 'trip', 'itinerary', 'vacation'], 'Overview, checklist, stays, itinerary and budget.', P.tripPlanner],
  ['lecture-notes', 'Lecture Notes', 'markdown', '🎓', 'education', 'academic', true, 'Structured notes for a lecture', ['lecture', 'class', 'notes', 'study'], 'Topics, notes, terms, questions and a summary.', P.lectureNotes],
  ['study-guide', 'Study Guide', 'markdown', '📖', 'education', 'academic', undefined, 'Prepare for an exam', ['study', 'exam', 'flashcards', 'revision'], 'Topics, flashcards, practice questions and a schedule.', P.studyGuide],
  ['essay-outline', 'Essay Outline', 'markdown', '✍️', 'education', 'academic', undefined, 'Plan an essay before writing it', ['essay', 'writing', 'outline', 'academic'], 'Thesis, body paragraphs with evidence, sources and checklist.', P.essayOutline],
  ['research-paper', 'Research Paper', 'markdown', '🔬', 'education', 'academic', undefined, 'The sections of a research paper', ['research', 'paper', 'academic', 'science'], 'Abstract and numbered sections from introduction to references.', P.researchPaper],
  ['quick-notes', 'Quick Notes', 'markdown', '📌', 'other', 'getting-started', true, 'Notes, ideas, to-dos and links', ['notes', 'quick', 'todo', 'simple'], 'Four small sections for whatever comes up.', P.quickNotes],
  ['content-calendar', 'Content Calendar', 'markdown', '📅', 'work', 'creative', undefined, 'Schedule content across channels', ['content', 'calendar', 'marketing', 'social'], 'Overview, weekly schedule, ideas and monthly goals.', W.contentCalendar],
  ['recipe-template', 'Recipe', 'markdown', '🍳', 'other', undefined, undefined, 'Ingredients, steps and nutrition', ['recipe', 'cooking', 'food'], 'A recipe card with ingredients, steps and nutrition table.', P.recipe],
  ['story-outline', 'Story Outline', 'markdown', '📕', 'personal', 'creative', undefined, 'Plan a story in three acts', ['story', 'fiction', 'writing', 'plot'], 'Logline, characters, setting, three acts and scenes.', P.storyOutline],
  ['decision-tree', 'Decision Tree', 'mindmap', '🌳', 'work', undefined, undefined, 'Weigh options and their consequences', ['decision', 'options', 'analysis'], 'A decision with options, pros, cons and costs.', J.decisionTree],
  ['learning-map', 'Learning Map', 'mindmap', '🧠', 'education', 'academic', undefined, 'Map out a subject to learn', ['learning', 'study', 'skills'], 'Fundamentals, practice, resources and milestones.', J.learningMap],
  ['team-intro', 'Team Introduction', 'presentation', '👥', 'work', undefined, undefined, 'Introduce a team to the organisation', ['team', 'introduction', 'onboarding'], 'Mission, people and how to work with the team.', J.teamIntro],
  ['project-kickoff', 'Project Kickoff', 'presentation', '🚀', 'work', undefined, undefined, 'Start a project with everyone aligned', ['project', 'kickoff', 'planning'], 'Why, goals, scope, timeline, roles and next steps.', J.projectKickoff],
];

/** The catalogue, in its fixed order. */
export const TEMPLATES: readonly TemplateEntry[] = ROWS.map(([id, name, type, icon, category, collection, featured, description, tags, previewSnippet, content]) => ({
  id,
  name,
  description,
  type,
  icon,
  category,
  tags,
  ...(collection ? { collection } : {}),
  ...(featured !== undefined ? { featured } : {}),
  previewSnippet,
  content,
}));

export interface TemplateCollection {
  id: string;
  name: string;
  description: string;
  icon: string;
  templateIds: readonly string[];
  featured: boolean;
}

export const COLLECTIONS: readonly TemplateCollection[] = [
  { id: 'getting-started', name: 'Getting Started', description: 'Essential templates for new users', icon: '🚀', templateIds: ['meeting-notes', 'quick-notes', 'project-brief', 'daily-journal'], featured: true },
  { id: 'productivity', name: 'Productivity', description: 'Boost your work efficiency', icon: '⚡', templateIds: ['meeting-notes', 'weekly-report', 'project-brief', 'prd', 'standup-notes', 'sprint-planning'], featured: true },
  { id: 'creative', name: 'Creative Writing', description: 'Templates for writers and creators', icon: '✨', templateIds: ['blog-post', 'story-outline', 'book-notes', 'content-calendar'], featured: false },
  { id: 'academic', name: 'Academic', description: 'Study and research templates', icon: '🎓', templateIds: ['lecture-notes', 'research-paper', 'study-guide', 'essay-outline'], featured: false },
  { id: 'personal', name: 'Personal Growth', description: 'Life organization and journaling', icon: '🌱', templateIds: ['daily-journal', 'goal-setting', 'habit-tracker', 'gratitude-journal', 'weekly-review'], featured: false },
  { id: 'business', name: 'Business', description: 'Professional business templates', icon: '💼', templateIds: ['pitch-deck', 'business-plan', 'okr-template', 'swot-analysis', 'competitive-analysis'], featured: true },
];
