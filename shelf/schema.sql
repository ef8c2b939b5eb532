-- The shelf: every disk dornavik-shelf has read, one row per disk, directory
-- and file (archive members included). docs/shelf-format.md says what each
-- column holds. Written by the store on a new shelf, in one transaction.
PRAGMA application_id = 1146506067;  -- "DVKS"
PRAGMA user_version = 1;

CREATE TABLE disk (
  id          INTEGER PRIMARY KEY,
  image       TEXT NOT NULL UNIQUE,
  image_sha1  BLOB,
  format      TEXT NOT NULL,
  label       TEXT,
  total       INTEGER,
  free        INTEGER,
  damage      TEXT,
  description TEXT,
  added       INTEGER NOT NULL
);

CREATE TABLE dir (
  id   INTEGER PRIMARY KEY,
  disk INTEGER NOT NULL REFERENCES disk(id) ON DELETE CASCADE,
  path TEXT NOT NULL
);
CREATE INDEX dir_disk ON dir(disk);

CREATE TABLE file (
  id          INTEGER PRIMARY KEY,
  dir         INTEGER NOT NULL REFERENCES dir(id) ON DELETE CASCADE,
  archive     INTEGER,
  name        TEXT NOT NULL,
  member      TEXT,
  size        INTEGER NOT NULL,
  stamp       INTEGER NOT NULL,
  attr        INTEGER NOT NULL,
  crc32       INTEGER,
  crc16       INTEGER,
  md5         BLOB,
  sha1        BLOB,
  complete    INTEGER NOT NULL,
  comment     TEXT,
  category    TEXT,
  description TEXT
);
CREATE INDEX file_dir ON file(dir);
CREATE INDEX file_crc32 ON file(crc32);
CREATE INDEX file_md5 ON file(md5);
CREATE INDEX file_sha1 ON file(sha1);

CREATE TABLE adds (
  id       INTEGER PRIMARY KEY,
  started  INTEGER NOT NULL,
  finished INTEGER,
  disks    INTEGER NOT NULL DEFAULT 0,
  skipped  INTEGER NOT NULL DEFAULT 0,
  failed   INTEGER NOT NULL DEFAULT 0,
  files    INTEGER NOT NULL DEFAULT 0,
  bytes    INTEGER NOT NULL DEFAULT 0
);

-- Case-blind substring search (LIKE '%word%' or MATCH on 3+ characters) over
-- the texts; kept by the triggers below, so every writer keeps them right.
CREATE VIRTUAL TABLE file_text USING fts5(
  name, member, comment, category, description,
  content='file', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE dir_text USING fts5(
  path, content='dir', content_rowid='id', tokenize='trigram', detail='none', columnsize=0);
CREATE VIRTUAL TABLE disk_text USING fts5(
  label, description, content='disk', content_rowid='id', tokenize='trigram', detail='none',
  columnsize=0);

CREATE TRIGGER file_ai AFTER INSERT ON file BEGIN
  INSERT INTO file_text(rowid, name, member, comment, category, description)
  VALUES (new.id, new.name, new.member, new.comment, new.category, new.description);
END;
CREATE TRIGGER file_ad AFTER DELETE ON file BEGIN
  INSERT INTO file_text(file_text, rowid, name, member, comment, category, description)
  VALUES ('delete', old.id, old.name, old.member, old.comment, old.category, old.description);
END;
CREATE TRIGGER file_au AFTER UPDATE OF name, member, comment, category, description ON file BEGIN
  INSERT INTO file_text(file_text, rowid, name, member, comment, category, description)
  VALUES ('delete', old.id, old.name, old.member, old.comment, old.category, old.description);
  INSERT INTO file_text(rowid, name, member, comment, category, description)
  VALUES (new.id, new.name, new.member, new.comment, new.category, new.description);
END;

CREATE TRIGGER dir_ai AFTER INSERT ON dir BEGIN
  INSERT INTO dir_text(rowid, path) VALUES (new.id, new.path);
END;
CREATE TRIGGER dir_ad AFTER DELETE ON dir BEGIN
  INSERT INTO dir_text(dir_text, rowid, path) VALUES ('delete', old.id, old.path);
END;

CREATE TRIGGER disk_ai AFTER INSERT ON disk BEGIN
  INSERT INTO disk_text(rowid, label, description) VALUES (new.id, new.label, new.description);
END;
CREATE TRIGGER disk_ad AFTER DELETE ON disk BEGIN
  INSERT INTO disk_text(disk_text, rowid, label, description)
  VALUES ('delete', old.id, old.label, old.description);
END;
CREATE TRIGGER disk_au AFTER UPDATE OF label, description ON disk BEGIN
  INSERT INTO disk_text(disk_text, rowid, label, description)
  VALUES ('delete', old.id, old.label, old.description);
  INSERT INTO disk_text(rowid, label, description) VALUES (new.id, new.label, new.description);
END;
