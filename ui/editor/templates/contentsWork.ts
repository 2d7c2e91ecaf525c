import type { TemplateDates } from './dates';

// Work templates. Placeholders in square brackets are meant to be replaced; the
// prompts under each section say what belongs there.

export const meetingNotes = (d: TemplateDates) => `# Meeting Record

| Detail | Value |
| --- | --- |
| Purpose | [Why this meeting exists, in one sentence] |
| Date and time | ${d.short} · [start – end] |
| Facilitator | [Name] |
| Decision owner | [Name] |
| Attendees | [Names and roles] |
| Pre-read | [Link or "none"] |

## Desired outcome

[What must be true when the meeting ends? A decision, a plan, an agreed risk?]

## Context

- [What happened since the last meeting]
- [Constraints everyone should keep in mind]

## Agenda

1. [Topic] — [owner] — [minutes]
2. [Topic] — [owner] — [minutes]
3. [Topic] — [owner] — [minutes]

## Discussion notes

### [Topic 1]

- [Key point]
- [Disagreement or open view, and who holds it]

### [Topic 2]

- [Key point]

## Decision log

| Decision | Rationale | Owner | Date |
| --- | --- | --- | --- |
| [What was decided] | [Why] | [Name] | ${d.short} |

## Action register

- [ ] [Action] — [owner] — due [date]
- [ ] [Action] — [owner] — due [date]

## Risks and unresolved questions

- [Risk or question] — [who will find out] — [by when]

## Closing summary

[Three sentences a person who missed the meeting can act on.]
`;

export const projectBrief = () => `# Project Brief — [Project name]

## Executive summary

[Two or three sentences: the problem, the proposed response and the expected result.]

## Problem and opportunity

- **Who is affected:** [users, customers, teams]
- **What hurts today:** [evidence: numbers, quotes, incidents]
- **Why now:** [deadline, market change, dependency]

## Outcomes and success measures

| Outcome | Measure | Baseline | Target |
| --- | --- | --- | --- |
| [Outcome] | [Metric] | [Today] | [Goal] |

## Scope

**In scope**

- [Item]

**Out of scope**

- [Item, and why it is left out]

## Proposed approach

[How the team will tackle the problem; alternatives considered and why they were set aside.]

## Deliverables and milestones

| Milestone | Deliverable | Date |
| --- | --- | --- |
| [M1] | [What exists at that point] | [Date] |
| [M2] | [What exists at that point] | [Date] |

## Roles and governance

- **Sponsor:** [Name]
- **Lead:** [Name]
- **Team:** [Names]
- **Decisions are made by:** [forum, cadence]

## Risks and dependencies

| Risk or dependency | Likelihood | Impact | Mitigation |
| --- | --- | --- | --- |
| [Item] | [Low/Medium/High] | [Low/Medium/High] | [Plan] |

## Open decisions

- [ ] [Decision needed] — [owner] — [by when]

## Communication plan

- [Audience] — [channel] — [cadence]

## Approval

| Role | Name | Approved on |
| --- | --- | --- |
| Sponsor | [Name] | [Date] |
`;

export const prd = () => `# Product Requirements Document — [Feature or initiative]

## 1. Executive summary

[What we are building, for whom, and the result we expect.]

## 2. Problem definition

[The user problem in the user's words. Include the evidence that it is real.]

## 3. Goals and non-goals

**Goals**

- [Goal]

**Non-goals**

- [What this work deliberately does not do]

## 4. Success metrics

| Metric | Current | Target | Measured by |
| --- | --- | --- | --- |
| [Metric] | [Value] | [Value] | [Source] |

## 5. Users and jobs

- **[User type]** wants to [job] so that [outcome].

## 6. User journey

1. [Entry point]
2. [Key step]
3. [Moment of value]

## 7. Requirements

| ID | Requirement | Priority | Notes |
| --- | --- | --- | --- |
| R1 | [The system shall ...] | Must | [Detail] |
| R2 | [The system shall ...] | Should | [Detail] |

## 8. Experience and content

[Screens, states (empty, loading, error), copy and accessibility notes.]

## 9. Data, security and permissions

- [What data is read or stored, who may see it, retention]

## 10. Analytics plan

- [Event] — [properties] — [question it answers]

## 11. Dependencies and risks

- [Dependency or risk] — [mitigation]

## 12. Rollout and validation

[Staged rollout, feature flag, experiment design, rollback plan.]

## 13. Launch checklist

- [ ] Documentation updated
- [ ] Support briefed
- [ ] Metrics dashboard live
- [ ] Rollback tested

## 14. Decision log

| Date | Decision | By |
| --- | --- | --- |
| [Date] | [Decision] | [Name] |
`;

export const weeklyReport = (d: TemplateDates) => `# Weekly Update — [Team or initiative]

_Week ending ${d.short}_

## Executive summary

[Overall status (on track / at risk / off track) and the one thing leadership should know.]

## Outcome dashboard

| Outcome | Status | Trend | Note |
| --- | --- | --- | --- |
| [Outcome] | 🟢 / 🟡 / 🔴 | ↑ / → / ↓ | [Why] |

## Progress against commitments

- [x] [Commitment met]
- [ ] [Commitment missed] — [reason, new date]

## Material developments

- [Change in scope, people, customers or market]

## Decisions and asks

- **Decision needed:** [what, from whom, by when]
- **Help wanted:** [what would unblock us]

## Risks and blockers

| Risk or blocker | Impact | Owner | Next step |
| --- | --- | --- | --- |
| [Item] | [Impact] | [Name] | [Action] |

## Next-week priorities

1. [Priority]
2. [Priority]
3. [Priority]

## Changes to plan

[What moved and why.]

## Reference links

- [Dashboard, tickets, documents]
`;

export const standupNotes = (d: TemplateDates) => `# Daily Delivery Check-in — [Team]

_${d.long}_

## Delivery signal

[Are we on course for the sprint goal? Green, amber or red, and why.]

## Team updates

| Person | Yesterday | Today | Blocked? |
| --- | --- | --- | --- |
| [Name] | [Done] | [Plan] | [No / what] |
| [Name] | [Done] | [Plan] | [No / what] |

## Blocker register

- [ ] [Blocker] — [who can unblock] — [by when]

## Coordination decisions

- [Agreement reached in the check-in]

## Follow-ups

- [ ] [Conversation to have after the check-in] — [people]
`;

export const sprintPlanning = (d: TemplateDates) => `# Sprint Planning

**Sprint:** [number] · **Dates:** ${d.short} – [end date] · **Team:** [name]

## Sprint Goal

[One sentence the whole team can repeat: what value will exist at the end of the sprint?]

## Sprint Backlog

### P0 — must ship

- [ ] [Story] — [points] — [owner]

### P1 — should ship

- [ ] [Story] — [points] — [owner]

### P2 — if time allows

- [ ] [Story] — [points] — [owner]

## Team Capacity

| Member | Days available | Focus |
| --- | --- | --- |
| [Name] | [Days] | [Area] |

**Total capacity:** [points] · **Committed:** [points]

## Risks & Dependencies

- [Dependency on another team, release, approval]

## Notes

[Agreements, assumptions, anything carried over from the last sprint.]
`;

export const retrospective = (d: TemplateDates) => `# Sprint Retrospective

**Sprint:** [number] · **Date:** ${d.short} · **Facilitator:** [name]

## What Went Well

- [Something to keep doing]

## What Could Be Improved

- [Something that slowed us down]

## Ideas & Suggestions

- [Experiment to try next sprint]

## Action Items

- [ ] [Action] — [owner] — [due]

## Sprint Metrics

| Metric | Planned | Actual |
| --- | --- | --- |
| Story points | [n] | [n] |
| Stories completed | [n] | [n] |
| Bugs found | — | [n] |

## Shoutouts

- 🎉 [Name] for [what they did]
`;

export const oneOnOne = (d: TemplateDates) => `# 1:1 Meeting

**Date:** ${d.short} · **With:** [name]

## Check-in

- How are you doing, on a scale of 1 to 10? [answer]
- What is on your mind this week? [answer]

## Agenda

1. [Topic from them]
2. [Topic from me]

## Discussion Notes

- [Note]

## Action Items

- [ ] [Action] — [owner]

## Next Meeting

**Date:** [date] · **Topics to carry over:** [topics]
`;

export const okrTemplate = (d: TemplateDates) => `# OKRs - Q${d.quarter} ${d.year}

## Objective 1: [Inspiring, qualitative goal]

| Key result | Start | Target | Current | Confidence |
| --- | --- | --- | --- | --- |
| KR 1.1 [Measurable result] | [0] | [100] | [0] | [70%] |
| KR 1.2 [Measurable result] | [0] | [100] | [0] | [70%] |
| KR 1.3 [Measurable result] | [0] | [100] | [0] | [70%] |

## Objective 2: [Inspiring, qualitative goal]

| Key result | Start | Target | Current | Confidence |
| --- | --- | --- | --- | --- |
| KR 2.1 [Measurable result] | [0] | [100] | [0] | [70%] |
| KR 2.2 [Measurable result] | [0] | [100] | [0] | [70%] |

## Objective 3: [Inspiring, qualitative goal]

| Key result | Start | Target | Current | Confidence |
| --- | --- | --- | --- | --- |
| KR 3.1 [Measurable result] | [0] | [100] | [0] | [70%] |
| KR 3.2 [Measurable result] | [0] | [100] | [0] | [70%] |

## Overall Progress

- **Objective 1:** [0]%
- **Objective 2:** [0]%
- **Objective 3:** [0]%

_Last reviewed ${d.short}_
`;

export const swotAnalysis = () => `# SWOT Analysis

**Subject:** [product, team or company] · **Prepared by:** [name]

## Strengths

- [Internal advantage we can build on]

## Weaknesses

- [Internal limitation to address]

## Opportunities

- [External trend we could use]

## Threats

- [External risk that could hurt us]

## Strategic Actions

| Action | Uses (S/O) | Addresses (W/T) | Owner |
| --- | --- | --- | --- |
| [Action] | [Strength or opportunity] | [Weakness or threat] | [Name] |
`;

export const competitiveAnalysis = () => `# Competitive Analysis

## Overview

[Market, segment and the question this analysis answers.]

## Feature Comparison

| Feature | Us | [Competitor A] | [Competitor B] |
| --- | --- | --- | --- |
| [Feature] | ✅ | ❌ | ✅ |
| [Feature] | ✅ | ✅ | ❌ |

## Pricing Comparison

| Plan | Us | [Competitor A] | [Competitor B] |
| --- | --- | --- | --- |
| Entry | [price] | [price] | [price] |
| Professional | [price] | [price] | [price] |

## Competitive Advantages

- [Where we win, with evidence]

## Strategic Recommendations

1. [Recommendation and expected effect]
2. [Recommendation and expected effect]
`;

export const userInterview = (d: TemplateDates) => `# User Interview Notes

**Date:** ${d.short} · **Interviewer:** [name] · **Recording:** [link]

## Participant Profile

| Attribute | Value |
| --- | --- |
| Role | [Role] |
| Company size | [Size] |
| Experience with product | [None / some / daily] |

## Interview Guide

1. Tell me about the last time you [did the task].
2. What was the hardest part?
3. What did you try to solve it?
4. If you had a magic wand, what would change?

## Key Insights

- [Insight] — [evidence]

## Notable Quotes

> "[Quote]"

## Next Steps

- [ ] [Follow-up]
`;

export const contentCalendar = (d: TemplateDates) => `# Content Calendar

## Content Overview

**Month:** [month] · **Theme:** [theme] · **Channels:** [blog, newsletter, social]

## Weekly Schedule

| Date | Channel | Topic | Owner | Status |
| --- | --- | --- | --- | --- |
| ${d.short} | [Channel] | [Topic] | [Name] | Draft |
| [Date] | [Channel] | [Topic] | [Name] | Idea |

## Content Ideas

- [ ] [Idea] — [audience] — [format]

## Monthly Goals

- [Goal, e.g. 4 posts, 1,000 new subscribers]
`;
