-- Images stored once per content and their links to tasks and projects.
-- op: images.select_entity_images select
SELECT id, mime_type, refcount FROM entity_images WHERE file_hash = ? AND deleted_at IS NULL
-- op: images.select_entity_images_2 select
SELECT id FROM entity_images WHERE file_hash = ?
-- op: images.select_entity_images_3 select
SELECT refcount, file_path FROM entity_images WHERE id = ?
-- op: images.select_entity_image_links select
SELECT image_id, id FROM entity_image_links WHERE entity_type = ? AND entity_id = ? AND deleted_at IS NULL
-- op: images.select_entity_images_4 select
SELECT id FROM entity_images WHERE file_hash = ? AND refcount > 0 AND deleted_at IS NULL
-- op: images.insert_into_entity_images execute
INSERT INTO entity_images (id, user_id, file_hash, file_path, file_size_bytes, mime_type, refcount, created_at)
VALUES (?, ?, ?, ?, ?, ?, 1, datetime('now'))
ON CONFLICT (file_hash) DO UPDATE SET refcount = refcount + 1, deleted_at = NULL, updated_at = datetime('now')
-- op: images.insert_into_entity_image_links execute
INSERT INTO entity_image_links (id, user_id, image_id, entity_type, entity_id, created_at)
VALUES (?, ?, ?, ?, ?, datetime('now'))
-- op: images.update_entity_images execute
UPDATE entity_images SET refcount = (SELECT COUNT(*) FROM entity_image_links l WHERE l.image_id = entity_images.id AND l.deleted_at IS NULL), updated_at = datetime('now') WHERE id = ?
-- op: images.update_entity_image_links execute
UPDATE entity_image_links SET deleted_at = datetime('now'), updated_at = datetime('now') WHERE id = ? AND deleted_at IS NULL
-- op: images.update_entity_image_links_2 execute
UPDATE entity_image_links SET deleted_at = datetime('now'), updated_at = datetime('now') WHERE id = (SELECT id FROM entity_image_links WHERE image_id = ? AND deleted_at IS NULL LIMIT 1)
-- op: images.update_entity_images_2 execute
UPDATE entity_images SET deleted_at = datetime('now'), updated_at = datetime('now') WHERE id = ?
-- op: images.delete_from_entity_image_links execute
DELETE FROM entity_image_links
-- op: images.update_entity_image_links_3 execute
UPDATE entity_image_links SET alt_text = ?, updated_at = datetime('now') WHERE id = ?
-- op: images.delete_from_entity_images execute
DELETE FROM entity_images
