#!/usr/bin/env bash
# usage: create-demo-db.sh PATH
# Builds a demo catalogue into PATH: the empty catalogue of create-db.sh plus db/demo.sql
# (a few hundred items, people and lending rows dated relative to today). PATH is rebuilt
# on every run, so the dates stay fresh; never point it at your own catalogue.
set -eu
out=$1
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$(dirname "$out")"
tmp=$(mktemp "$(dirname "$out")/.Demo.XXXXXX")
trap 'rm -f "$tmp" "$tmp-wal" "$tmp-shm"' EXIT
rm -f "$tmp"
bash "$here/scripts/create-db.sh" "$tmp" --force >/dev/null
cover=$(printf '%s' "$here/db/demo-cover.jpg" | sed "s/'/''/g")
{ echo "PRAGMA foreign_keys=OFF; BEGIN;"; cat "$here/db/demo.sql"
  # The first book's cover, read by the sqlite3 shell from the file beside the script's SQL.
  echo "INSERT INTO _Images (table_id, line_id, Img, Extension, Description, Del)"
  echo "  VALUES (2533, 1, readfile('$cover'), '.jpg', 'Обложка', 0);"
  echo "COMMIT;"; } \
  | sqlite3 -bail "$tmp"
chmod 600 "$tmp"
rm -f "$out-wal" "$out-shm"
mv -f "$tmp" "$out"
trap - EXIT
echo "Created $out"
