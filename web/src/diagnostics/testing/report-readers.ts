import type { ReportReaders } from '../report-data';

/** Readers that find nothing; a test gives the ones its case needs. */
export function fakeReportReaders(given: Partial<ReportReaders> = {}): ReportReaders {
  return {
    getTask: () => Promise.resolve(null),
    getProject: () => Promise.resolve(null),
    getBlockersForTask: () => Promise.resolve([]),
    getDirectTagsForTask: () => Promise.resolve([]),
    getDirectChildTasks: () => Promise.resolve([]),
    getTasksForProject: () => Promise.resolve([]),
    getTagsForProject: () => Promise.resolve([]),
    searchTasksAndProjects: () => Promise.resolve({ tasks: [], projects: [] }),
    ...given,
  };
}
