#!/usr/bin/env bash
# usage: server-schema.sh > catalogue.sql
# Prints the catalogue for a PostgreSQL server: the same tables, indexes and metadata as the
# embedded file (db/schema.sql, db/catalogue.sql and the other db/*.sql but the demo data),
# with the declared types read the server's way, and the server's own parts from db/server/.
# Load it into an empty UTF-8 database in one transaction, for example:
#   createdb -E UTF8 -T template0 lumbrel
#   bash scripts/server-schema.sh | psql -v ON_ERROR_STOP=1 -1 -q -d lumbrel
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
files=("$here/db/schema.sql")
[ -f "$here/db/catalogue.sql" ] && files+=("$here/db/catalogue.sql")
for f in "$here"/db/*.sql; do
  case "$(basename "$f")" in schema.sql|catalogue.sql|demo*.sql) ;; *) files+=("$f") ;; esac
done
cat "$here/db/server/types.sql"
# Keys draw from sequences, -1/0 booleans are yesno, day numbers datetime, blobs bytea; a new
# row's DateCreate is the current local time as a day number.
sed -E \
  -e 's/INTEGER PRIMARY KEY AUTOINCREMENT/serial PRIMARY KEY/g' \
  -e 's/\bBOOLEAN\b/yesno/g' \
  -e 's/\bDATETIME\b/datetime/g' \
  -e 's/\bBLOB\b/bytea/g' \
  -e "s/DEFAULT \(julianday\('now', 'localtime'\) - 2415018\.5\)/DEFAULT (day_number_now())/g" \
  "${files[@]}"
# The server answers unquoted column names in lower case; the program names the columns as
# the embedded schema spells them, kept here.
echo "CREATE TABLE _column_names (table_name varchar(255), name varchar(255), PRIMARY KEY (table_name, name));"
awk '/^CREATE TABLE/ { inside = 1; table = tolower($3); next }
     inside && /^\);/ { inside = 0; next }
     inside && $1 ~ /^[A-Za-z_][A-Za-z0-9_]*$/ && $1 !~ /^(UNIQUE|PRIMARY|CONSTRAINT|FOREIGN|CHECK)$/ {
       print table, $1 }' "$here/db/schema.sql" |
  sed -E "s/^([^ ]+) (.*)$/INSERT INTO _column_names (table_name, name) VALUES ('\1', '\2');/"
cat "$here/db/server/functions.sql" "$here/db/server/keys.sql" "$here/db/server/views.sql" \
  "$here/db/server/search.sql" \
  "$here/db/server/grants.sql"
