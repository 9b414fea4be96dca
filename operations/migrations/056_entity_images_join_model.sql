CREATE TABLE IF NOT EXISTS entity_images (
  id TEXT NOT NULL PRIMARY KEY,
  user_id TEXT NOT NULL,
  file_hash TEXT NOT NULL,
  file_path TEXT NOT NULL,
  file_size_bytes INTEGER NOT NULL,
  mime_type TEXT NOT NULL,
  refcount INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);

CREATE TABLE IF NOT EXISTS entity_image_links (
  id TEXT NOT NULL PRIMARY KEY,
  user_id TEXT NOT NULL,
  image_id TEXT NOT NULL REFERENCES entity_images (id),
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  alt_text TEXT,
  position INTEGER,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);

CREATE UNIQUE INDEX IF NOT EXISTS idx_entity_images_hash_unique ON entity_images (file_hash);

CREATE INDEX IF NOT EXISTS idx_entity_images_refcount ON entity_images (refcount) WHERE deleted_at IS NULL;

CREATE UNIQUE INDEX IF NOT EXISTS idx_entity_image_links_unique ON entity_image_links (image_id, entity_type, entity_id) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_entity_image_links_entity ON entity_image_links (entity_type, entity_id) WHERE deleted_at IS NULL;
