UPDATE tasks SET planned_date = NULL WHERE planned_date IS NOT NULL AND due_date IS NOT NULL;
