-- Writes of the tag management screen that touch every tag at once: sorted order and the two defaults.
-- op: tag_management.update_tags execute
UPDATE tags SET position = ?, updated_at = datetime('now') WHERE id = ?
-- op: tag_management.update_tags_2 execute
UPDATE tags SET inheritable = ?, updated_at = datetime('now') WHERE id = ?
-- op: tag_management.update_tags_3 execute
UPDATE tags SET show_in_sidebar = ?, updated_at = datetime('now') WHERE id = ?
