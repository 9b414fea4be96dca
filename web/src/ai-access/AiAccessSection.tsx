import { useStore } from 'zustand';
import { useEffect, useState } from 'react';
import { preferencesStore } from '../services/preferences-store';
import { Switch } from '../shell/kit/Switch';
import { AI_ACCESS_TOGGLE_EVENT, AI_ACCESS_TOGGLE_LABEL, isDesktopPlatform } from './ai-access-texts';
import { AiAccessSettings } from './AiAccessSettings';
import { AiAccessSetupHelp } from './AiAccessSetupHelp';
import './ai-access.css';

const CAN_DO = [
  'It can read everything you have in Kestrow — including your tasks, projects, notes and tags.',
  "It can add new things, and change things you already have. That includes rewriting words you wrote yourself.",
  'It never deletes anything, and it changes one thing at a time — never a whole list at once.',
  "Kestrow never asks you to confirm. What you ask for happens straight away. If you do get asked first, that's your AI app asking — that app decides whether to ask, not Kestrow.",
  'What it reads goes to your own AI app, and on to the AI model that app uses.',
  "A change made while Kestrow was closed can be undone the next time you open the app. Nothing will point it out to you — undo is there if you want it. It sits with the other things you've just done, so once you close the app again, it can't be undone.",
] as const;

export const NOT_ON_MOBILE =
  "AI access works on Windows, Mac and Linux. It can't work on iOS or Android — those systems don't allow it.";

/** The content of the settings section "AI access". */
export function AiAccessSection() {
  const [desktop, setDesktop] = useState<boolean | null>(null);
  const enabled = useStore(preferencesStore, (s) => s.preferences?.ai_access_enabled === 1);
  const updatePreference = useStore(preferencesStore, (s) => s.updatePreference);

  useEffect(() => {
    let live = true;
    void isDesktopPlatform().then((answer) => live && setDesktop(answer));
    return () => {
      live = false;
    };
  }, []);

  if (desktop === null) return null;
  if (!desktop) return <p>{NOT_ON_MOBILE}</p>;

  const toggle = async (on: boolean) => {
    try {
      await updatePreference('ai_access_enabled', on ? 1 : 0);
    } catch {
      return;
    }
    window.dispatchEvent(new Event(AI_ACCESS_TOGGLE_EVENT));
  };

  return (
    <div className="ai-access-section" data-slot="ai-access-section">
      <p className="ai-access-headline">What AI access can do</p>
      <ul className="ai-access-can-do">
        {CAN_DO.map((sentence) => (
          <li key={sentence}>{sentence}</li>
        ))}
      </ul>
      <div className="ai-access-toggle-row">
        <Switch label={AI_ACCESS_TOGGLE_LABEL} checked={enabled} onChange={(on) => void toggle(on)} />
      </div>
      <AiAccessSettings />
      <AiAccessSetupHelp />
    </div>
  );
}
