import { useMemo } from 'react';
import { descriptionSectionProps, narrativeSectionProps } from './note-field-props';
import { domainImageStore } from './note-images';
import { projectNarrativeOwner, taskDescriptionOwner } from './note-owners';
import { RichTextSection } from './RichTextSection';

export function DescriptionField({ task, isPrimaryNavigation = true }: { task: { id: string; title: string }; isPrimaryNavigation?: boolean }) {
  const owner = useMemo(() => taskDescriptionOwner(task.id), [task.id]);
  return <RichTextSection {...descriptionSectionProps(task, owner)} imageStore={domainImageStore} isPrimaryNavigation={isPrimaryNavigation} />;
}

export function ProjectNarrativeField({
  project,
  isPrimaryNavigation = true,
}: {
  project: { id: string; name: string };
  isPrimaryNavigation?: boolean;
}) {
  const owner = useMemo(() => projectNarrativeOwner(project.id), [project.id]);
  return <RichTextSection
      {...narrativeSectionProps(project, owner)}
      imageStore={domainImageStore}
      isPrimaryNavigation={isPrimaryNavigation}
    />;
}
