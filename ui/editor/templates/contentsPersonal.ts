import type { TemplateDates } from './dates';

// Personal and education templates.

export const blogPost = () => `# Article working title

## Editorial brief

- **Reader:** [who this is for]
- **Promise:** [what the reader will be able to do afterwards]
- **Angle:** [why our take is different]
- **Length:** [words]

## Evidence and sources

- [Source, with the claim it supports]

## Search and discovery

- **Primary keyword:** [keyword]
- **Title options:** [two or three]
- **Meta description:** [155 characters]

## Outline

1. Hook — [opening story or number]
2. [Section]
3. [Section]
4. Takeaway — [what to do next]

## Draft

[Write here.]

## Editorial review

- [ ] Facts checked
- [ ] Links work
- [ ] Read aloud once

## Distribution plan

| Channel | Message | Date |
| --- | --- | --- |
| [Channel] | [Post text] | [Date] |

## Post-publication review

[Views, replies, what we would do differently.]
`;

export const dailyJournal = (d: TemplateDates) => `# Daily Journal

_${d.long}_

## Morning Intentions

- Today I want to focus on: [intention]
- One thing that would make today great: [answer]

## Gratitude

1. [Something I am grateful for]
2. [Someone I appreciate]
3. [A small pleasure]

## Today's Reflections

[What happened? What did I learn? How did I feel?]

## Evening Wind-Down

- [ ] Tidy my space
- [ ] Plan tomorrow's first task
- Today's highlight: [answer]
`;

export const gratitudeJournal = (d: TemplateDates) => `# Gratitude Journal

_Week starting ${d.short}_

${['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday']
  .map((day) => `## ${day}\n\n- I am grateful for: [answer]\n- Someone who helped me: [answer]\n- A moment I enjoyed: [answer]\n`)
  .join('\n')}`;

export const weeklyReview = (d: TemplateDates) => `# Weekly Review

_Week ending ${d.short}_

## Week at a Glance

| Area | Rating (1–5) | Note |
| --- | --- | --- |
| Work | [n] | [note] |
| Health | [n] | [note] |
| Relationships | [n] | [note] |

## Accomplishments

- [What I finished]

## Goal Progress

- [ ] [Goal] — [progress]

## Lessons Learned

- [Lesson]

## Challenges

- [What was hard, and why]

## Next Week's Focus

1. [Priority]
2. [Priority]
3. [Priority]

## Gratitude

- [Something good this week]
`;

export const goalSetting = (d: TemplateDates) => `# Goal Setting Worksheet

_Started ${d.short}_

## Vision

[Where do I want to be in a year? Describe it as if it already happened.]

## SMART Goals

### Goal 1: [Specific, measurable goal]

- **Why it matters:** [reason]
- **Deadline:** [date]
- **Action steps:**
  - [ ] [Step]
  - [ ] [Step]

### Goal 2: [Specific, measurable goal]

- **Why it matters:** [reason]
- **Deadline:** [date]
- **Action steps:**
  - [ ] [Step]

## Potential Obstacles

| Obstacle | How I will handle it |
| --- | --- |
| [Obstacle] | [Plan] |

## Resources Needed

- [Time, money, people, skills]

## Check-in Schedule

- [ ] [Date] — first check-in
- [ ] [Date] — mid-point review
- [ ] [Date] — final review
`;

export const habitTracker = (d: TemplateDates) => `# Habit Tracker

_Starting ${d.short}_

## My Habits

1. [Habit] — [why]
2. [Habit] — [why]
3. [Habit] — [why]

## Weekly Tracking

| Habit | Mon | Tue | Wed | Thu | Fri | Sat | Sun |
| --- | --- | --- | --- | --- | --- | --- | --- |
| [Habit 1] | ☐ | ☐ | ☐ | ☐ | ☐ | ☐ | ☐ |
| [Habit 2] | ☐ | ☐ | ☐ | ☐ | ☐ | ☐ | ☐ |
| [Habit 3] | ☐ | ☐ | ☐ | ☐ | ☐ | ☐ | ☐ |

## Monthly Summary

| Habit | Days done | Streak |
| --- | --- | --- |
| [Habit 1] | [n] | [n] |

## Reflections

[What helped me stay consistent? What got in the way?]
`;

export const bookNotes = () => `# Book Notes

## Book Information

| Field | Value |
| --- | --- |
| Title | [Title] |
| Author | [Author] |
| Started / finished | [dates] |
| Rating | [1–5] |

## Summary

[The book's argument in three sentences.]

## Key Takeaways

1. [Idea]
2. [Idea]
3. [Idea]

## Chapter Notes

### Chapter 1: [title]

- [Note]

## Action Items

- [ ] [Something to try]

## My Thoughts

[Where I agree, where I do not, and why.]

## Related Reading

- [Book or article]
`;

export const tripPlanner = () => `# Trip Planner

## Trip Overview

| Field | Value |
| --- | --- |
| Destination | [Place] |
| Dates | [From – to] |
| Travellers | [Names] |
| Budget | [Amount] |

## Pre-Trip Checklist

- [ ] Passport and visas checked
- [ ] Travel insurance
- [ ] Bookings confirmed
- [ ] Bank told about travel

## Accommodations

| Dates | Place | Address | Confirmation |
| --- | --- | --- | --- |
| [Dates] | [Hotel] | [Address] | [Number] |

## Itinerary

### Day 1 — [date]

- Morning: [plan]
- Afternoon: [plan]
- Evening: [plan]

## Budget Tracker

| Category | Planned | Spent |
| --- | --- | --- |
| Transport | [n] | [n] |
| Lodging | [n] | [n] |
| Food | [n] | [n] |

## Notes & Tips

- [Tip]
`;

export const lectureNotes = (d: TemplateDates) => `# Lecture Notes

**Course:** [course] · **Lecture:** [number] · **Date:** ${d.short}

## Today's Topics

- [Topic]

## Notes

### [Topic 1]

- [Point]

## Important Terms

| Term | Definition |
| --- | --- |
| [Term] | [Definition] |

## Questions to Ask

- [ ] [Question]

## Homework/Assignments

- [ ] [Assignment] — due [date]

## Related Topics

- [Topic to read about]

## Summary

[The lecture in three sentences, written from memory.]
`;

export const studyGuide = () => `# Study Guide

**Subject:** [subject] · **Exam date:** [date]

## Topics to Cover

- [ ] [Topic]
- [ ] [Topic]

## Key Terms Flashcards

| Term | Meaning |
| --- | --- |
| [Term] | [Meaning] |

## Practice Questions

1. [Question]
   - Answer: [answer]
2. [Question]
   - Answer: [answer]

## Study Schedule

| Day | Topic | Time |
| --- | --- | --- |
| [Day] | [Topic] | [Hours] |

## Questions for Professor

- [Question]
`;

export const essayOutline = () => `# Essay Outline

## Essay Overview

- **Question or prompt:** [prompt]
- **Thesis:** [one-sentence claim]
- **Length:** [words] · **Due:** [date]

## Outline

### Introduction

- Hook: [opening]
- Context: [background]
- Thesis: [claim]

### Body Paragraph 1

- Point: [claim]
- Evidence: [quote or data]
- Analysis: [why it supports the thesis]

### Body Paragraph 2

- Point: [claim]
- Evidence: [quote or data]
- Analysis: [why it supports the thesis]

### Body Paragraph 3

- Point: [claim]
- Evidence: [quote or data]
- Analysis: [why it supports the thesis]

### Conclusion

- Restate the thesis: [sentence]
- Wider significance: [sentence]

## Sources

1. [Author, title, year]

## Checklist

- [ ] Thesis is arguable
- [ ] Every paragraph supports the thesis
- [ ] Sources cited
- [ ] Proofread
`;

export const researchPaper = () => `# Research Paper

**Title:** [title] · **Authors:** [names]

## Abstract

[150–250 words: question, method, main result, significance.]

## 1. Introduction

[The problem, why it matters and the contribution of this paper.]

## 2. Literature Review

[What is known, and the gap this work fills.]

## 3. Methodology

[Data, participants, instruments and procedure.]

## 4. Results

| Measure | Group A | Group B |
| --- | --- | --- |
| [Measure] | [value] | [value] |

## 5. Discussion

[Interpretation, limitations, alternative explanations.]

## 6. Conclusion

[What the results mean and what should be studied next.]

## References

1. [Reference]
`;

export const quickNotes = (d: TemplateDates) => `# Quick Notes

_${d.short}_

## Notes

- [Note]

## Ideas

- [Idea]

## To-Do

- [ ] [Task]
- [ ] [Task]

## Links

- [Title](https://example.com)
`;

export const recipe = () => `# Recipe Name

**Serves:** [n] · **Prep:** [minutes] · **Cook:** [minutes]

## Description

[What the dish is and when to make it.]

## Ingredients

- [ ] [Amount] [ingredient]
- [ ] [Amount] [ingredient]

## Instructions

1. [Step]
2. [Step]
3. [Step]

## Tips & Variations

- [Tip]

## Nutrition (per serving)

| Nutrient | Amount |
| --- | --- |
| Calories | [kcal] |
| Protein | [g] |
| Carbohydrates | [g] |
| Fat | [g] |
`;

export const storyOutline = () => `# Story Outline

## Logline

[A [protagonist] must [goal] before [stakes], but [obstacle].]

## Characters

| Name | Role | Want | Need |
| --- | --- | --- | --- |
| [Name] | Protagonist | [want] | [need] |
| [Name] | Antagonist | [want] | [need] |

## Setting

[Time, place and the rules of this world.]

## Plot Structure

### Act One — Setup

- Opening image: [scene]
- Inciting incident: [event]

### Act Two — Confrontation

- Midpoint: [reversal]
- All is lost: [low point]

### Act Three — Resolution

- Climax: [final confrontation]
- Closing image: [scene]

## Themes

- [Theme]

## Scene List

1. [Scene] — [purpose]
2. [Scene] — [purpose]
`;
