/** The "Getting Started" project's tasks and what each note teaches, depth first. */

export type Energy = 'low' | 'medium' | 'high';

export interface TutorialItem {
  title: string;
  note?: string;
  energy?: Energy;
  children?: readonly TutorialItem[];
}

export const GETTING_STARTED_PROJECT = 'Getting Started';
export const GETTING_STARTED_DESCRIPTION =
  "Everything here is optional and self-paced. Work through it in any order, or skip around — whatever's useful.";
export const TRAINING_TAG = 'Training';
export const EXAMPLE_ROUTINE = 'Morning routine (example)';
export const EXAMPLE_ROUTINE_TASKS = ['Make the bed', 'Stretch', "Plan the day's top 3"] as const;

export const TUTORIAL_ITEMS: readonly TutorialItem[] = [
  {
    title: "Click the eye icon at the end of this task's row",
    note: [
      'Hello, and thanks for trying Kestrow. We made it to help you get back on track without a fuss.',
      '',
      "The eye icon at the end of a task's row opens the task's own page, where its notes, subtasks and details live.",
      '',
      "When you're done with a task, tick its checkbox. Try it on this one once you've read it.",
    ].join('\n'),
  },
  {
    title: 'How to use this getting started project',
    note: [
      'Work through the tasks here from top to bottom, or jump to whatever catches your eye.',
      '',
      'This project opens in **tree mode**, which shows subtasks under their parents. You can switch a project between the flat list and the tree from its page.',
      '',
      'A parent task is finished when its children are: check off the subtasks first, then the parent.',
    ].join('\n'),
  },
  {
    title: 'Intro and getting around - complete the subtasks',
    note: 'This is a parent task. Its subtasks are below it; do those first, then come back and check this one off.',
    children: [
      {
        title: 'Check out some of the main sections of the app.',
        energy: 'medium',
        note: [
          'The navigation panel on the left has three shapes: expanded, a narrow rail of icons, and hidden. Switch between them to see which suits you.',
          '',
          'The task details panel opens beside the list when you open a task there, so you can read and edit it without leaving where you were.',
        ].join('\n'),
      },
      {
        title: 'Enter tasks',
        note: [
          'Most pages have an add box at the top of their list. Type a title and press Enter.',
          '',
          'For rapid entry, press Enter after each task and keep typing; press Enter once more on the empty box when you are done.',
          '',
          'A parent task has its own grid of subtasks on its page, with its own add box.',
        ].join('\n'),
        children: [{ title: 'This is a subtask' }],
      },
      {
        title: 'Move rows',
        note: [
          'Drag a row by its handle to move it, or move it with the keyboard from the row.',
          '',
          'In tree mode, drop a row onto another task to make it a subtask of that task.',
          '',
          'The # column shows the flat order. That order matters: daily planning picks the top ready tasks of a project in this order.',
        ].join('\n'),
      },
      {
        title: 'Show and move columns',
        note: 'The column picker chooses which columns a grid shows. Drag a column header to put the column somewhere else.',
      },
      {
        title: 'Show rows',
        note: [
          '**Show Active / Show All** switches between the tasks still to do and every task, finished ones included.',
          '',
          '**Show Ready / Show all** hides or shows tasks that are waiting on something.',
          '',
          '**Clear Filters** puts the grid back to showing everything.',
        ].join('\n'),
      },
    ],
  },
  {
    title: 'Organizing tasks: Projects and Domains',
    note: 'There are a few ways to keep tasks in order: projects hold tasks, domains group projects, and tags cut across both.',
    children: [
      {
        title: 'Adding tasks to projects',
        note: "Every task belongs to a project. The project column shows which one; pick another there to move the task.",
        children: [{ title: "not this project's task" }],
      },
      {
        title: 'First we have projects',
        note: [
          'Your projects are listed in the sidebar. The Daily view gathers what to do today from all of them.',
          '',
          "Tasks you add without choosing a project go to the Inbox, so nothing gets lost while you decide where it belongs.",
        ].join('\n'),
      },
      {
        title: 'Project status',
        note: [
          'A project is Active, Completed, Shelved, Invisible or Deleted.',
          '',
          '- **Active** projects show everywhere and feed the Daily view.',
          '- **Completed** and **Shelved** projects leave the Daily view and stay in All Projects.',
          "- **Invisible** projects keep their tasks out of the Daily view and the sidebar.",
          '- **Deleted** projects are gone from every list.',
        ].join('\n'),
      },
      {
        title: 'The other big organizing concept is domains',
        note: "Create a domain in Settings, then set a project's domain on the project's page. Domains add a colour to their projects, so areas of life stand apart.",
      },
    ],
  },
  {
    title: 'Routines - a way to make them actually stick?',
    note: 'Routines are for the things you mean to do again and again. A routine is a project whose tasks come back on their own.',
    children: [
      {
        title: 'Routine recurrence rules',
        note: [
          'Routine tasks repeat by a rule: on the calendar (every Monday, every 3rd of the month) or spaced (some days after the last time).',
          '',
          'Only routines can hold a same-day sequence: spaced tasks that repeat every zero days, one after another.',
        ].join('\n'),
      },
      {
        title: 'How Routine tasks show up in Daily View',
        note: [
          'The Daily view shows one item per routine at a time: the next one to do.',
          '',
          "An item's date and start time decide when it appears. Every routine item needs a rule.",
        ].join('\n'),
      },
      {
        title: 'Routine refresh',
        note: 'A routine starts over when all of its items are resolved. Completing items out of order can leave it stuck: resolve the rest, and it refreshes.',
      },
    ],
  },
  {
    title: 'The Daily View',
    note: 'The Daily view is filled from three places: the priority order of your projects, the projects you check as active for the day, and saved filters you include in daily planning.',
    children: [
      {
        title: 'Daily Overview',
        note: 'The overview shows only active, ready items. "See more" shows what else is waiting, and "Plan my day" starts the planning step.',
      },
      {
        title: 'Daily Planning',
        note: 'Planning has two pages: the picker, where you choose what feeds today, and the preview of the list it makes.',
        children: [
          {
            title: 'Daily Planning - Active Projects, Routines, and Filters',
            note: [
              'On the picker, include the projects you want to work on today. A project can add a progress task of its own, and you choose how many of its tasks come along.',
              '',
              'Routines and saved filters can be included the same way.',
            ].join('\n'),
          },
          {
            title: 'Daily list preview',
            note: 'In the preview, sort the list and dismiss what does not belong today. Capacity is counted by tasks or by time. Apply makes it your Daily list.',
          },
          {
            title: 'Project Priority',
            note: "A project's flat view is its priority order; the tree view is for structure. The top ready items of the flat view are the ones that feed the Daily list.",
          },
        ],
      },
    ],
  },
  {
    title: 'Tags and filters',
    children: [
      {
        title: 'The manage tags list',
        note: [
          'A task can carry several tags. Rename a tag to the name of another to merge the two.',
          '',
          'Typing a new name in a tag field creates the tag. **Inherit** passes a tag on to new subtasks; **Sidebar** lists the tag in the sidebar.',
        ].join('\n'),
      },
      {
        title: 'Individual tags',
        note: "Every tag has its own task grid: open it to see everything tagged with it, across projects.",
      },
      {
        title: 'Manage Filters',
        note: 'Saved filters can be shown in the Sidebar, and made available in the Daily Plan so planning can draw from them.',
      },
      {
        title: 'Creating and saving filters',
        note: 'Build a filter from conditions joined with AND or OR, each one "is" or "is not". Groups of conditions are there for power users.',
      },
    ],
  },
  {
    title: 'Using AI - Or not',
    note: 'AI access is optional and off by default. It adds no features of its own: it lets an AI app you already use read and change your tasks, and every change it makes can be undone here.',
    children: [
      {
        title: 'Set Up Your Own AI App',
        note: [
          'Switch AI access on in Settings, then register Kestrow\'s tool server in your AI assistant with the start command Settings shows.',
          '',
          'A prompt to try: "Look at my Kestrow tasks for today and suggest which three to do first."',
        ].join('\n'),
      },
      {
        title: 'Things Claude should know',
        note: [
          'A reference for your AI assistant.',
          '',
          "- Kestrow's tool server can list, create, update and complete tasks and projects.",
          '- Changes made through it appear in Kestrow as entries that can be undone.',
          '- Task notes are Markdown. Dates are local calendar dates written YYYY-MM-DD.',
          '- Routine tasks follow their rules; do not move their dates by hand.',
          '- Ask before deleting anything.',
        ].join('\n'),
      },
    ],
  },
];

/** How many tasks the tree holds. */
export function countItems(items: readonly TutorialItem[]): number {
  return items.reduce((n, item) => n + 1 + countItems(item.children ?? []), 0);
}
