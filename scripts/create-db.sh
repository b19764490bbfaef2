#!/usr/bin/env bash
# usage: create-db.sh PATH [--force]
# Builds an SQLite catalogue from db/schema.sql, db/catalogue.sql and the other db/*.sql
# (demo data excluded) into PATH. An existing file is left alone unless --force is given:
# it holds the user's catalogue.
set -eu
out=$1; force=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -e "$out" ] && [ "$force" != "--force" ]; then exit 0; fi
mkdir -p "$(dirname "$out")"
tmp=$(mktemp "$(dirname "$out")/.Data.XXXXXX")
trap 'rm -f "$tmp"' EXIT
files=("$here/db/schema.sql")
[ -f "$here/db/catalogue.sql" ] && files+=("$here/db/catalogue.sql")
for f in "$here"/db/*.sql; do
  case "$(basename "$f")" in schema.sql|catalogue.sql|demo*.sql) ;; *) files+=("$f") ;; esac
done
{ echo "PRAGMA foreign_keys=OFF; BEGIN;"; cat "${files[@]}"; echo "COMMIT;"; } | sqlite3 -bail "$tmp"
sqlite3 "$tmp" "PRAGMA journal_mode=WAL;" >/dev/null
chmod 600 "$tmp"
mv -f "$tmp" "$out"
trap - EXIT
echo "Created $out"
