-- op: images.select_entity_image_links select
SELECT image_id, id FROM entity_image_links WHERE entity_type = ? AND entity_id = ? AND deleted_at IS NULL
