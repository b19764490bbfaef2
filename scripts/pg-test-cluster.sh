#!/usr/bin/env bash
# usage: pg-test-cluster.sh start ENVFILE | stop ENVFILE
# A throwaway PostgreSQL cluster for the tests: initdb into a fresh temporary folder, the
# server's Unix socket in that folder, TCP on 127.0.0.1 only at a free port. Under root the
# server runs as "nobody" (PostgreSQL refuses to run as root). The superuser is named after
# the user running the tests, so the socket's peer authentication lets that user in without
# a password; TCP asks for the password (scram-sha-256).
#
# start writes ENVFILE, key=value lines: folder, socket, port, user, password, template (a
# database holding the server catalogue of scripts/server-schema.sh). When the
# PostgreSQL server programs are not installed it writes "absent=<reason>" instead and
# succeeds, and the tests that need the server skip with that reason. stop ends the server
# named in ENVFILE and removes its folder.
set -eu
action=${1:-}
envfile=${2:-}
[ -n "$action" ] && [ -n "$envfile" ] || { echo "usage: $0 start|stop ENVFILE" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
case "$envfile" in /*) ;; *) envfile="$PWD/$envfile" ;; esac

find_bindir() {
  local d
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k4 -V -r); do
    [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && { echo "$d"; return; }
  done
  if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    dirname "$(readlink -f "$(command -v initdb)")"
  fi
}

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

value_of() { sed -n "s/^$1=//p" "$envfile" 2>/dev/null | head -n1; }

stop_cluster() {
  local folder
  folder=$(value_of folder)
  [ -n "$folder" ] && [ -d "$folder" ] || { rm -f "$envfile"; return 0; }
  local bindir
  bindir=$(find_bindir)
  if [ -n "$bindir" ] && [ -f "$folder/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$folder/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  cd /
  rm -rf "$folder"
  rm -f "$envfile"
}

case "$action" in
stop)
  stop_cluster
  exit 0
  ;;
start) ;;
*) echo "unknown action: $action" >&2; exit 2 ;;
esac

stop_cluster # a cluster a crashed run left behind
mkdir -p "$(dirname "$envfile")"
bindir=$(find_bindir)
if [ -z "$bindir" ]; then
  echo "absent=PostgreSQL server programs (initdb, pg_ctl) are not installed" >"$envfile"
  echo "PostgreSQL is not installed; the server tests will be skipped"
  exit 0
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/lumbrel-pg.XXXXXX")
chmod 755 "$folder"
cd "$folder" # the server's user may not enter the caller's folder
user=$(id -un)
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$password" >"$folder/pwfile"
mkdir "$folder/data"
if [ "$(id -u)" = 0 ]; then chown -R nobody "$folder"; fi
# Written before the server starts, so that stop finds the folder whatever happens next.
printf 'folder=%s\n' "$folder" >"$envfile"

log="$folder/server.log"
if ! as_owner "$bindir/initdb" -D "$folder/data" -U "$user" --pwfile="$folder/pwfile" \
  -E UTF8 --locale=C.UTF-8 --auth-local=peer --auth-host=scram-sha-256 >"$folder/initdb.log" 2>&1; then
  cat "$folder/initdb.log" >&2
  exit 1
fi
rm -f "$folder/pwfile"
# TLS on offer when openssl can make a self-signed certificate (the TLS tests skip otherwise).
ssl_opts=""
if command -v openssl >/dev/null &&
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=localhost -keyout "$folder/data/server.key" -out "$folder/data/server.crt" \
    >/dev/null 2>&1; then
  chmod 600 "$folder/data/server.key"
  if [ "$(id -u)" = 0 ]; then chown nobody "$folder/data/server.key" "$folder/data/server.crt"; fi
  ssl_opts=" -c ssl=on"
fi
cat >"$folder/data/pg_hba.conf" <<EOF
local all all peer
host all all 127.0.0.1/32 scram-sha-256
EOF

started=
for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
  opts="-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$folder"
  opts+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=50"
  opts+="$ssl_opts"
  if as_owner "$bindir/pg_ctl" -D "$folder/data" -l "$log" -o "$opts" -w -t 60 start >/dev/null 2>&1; then
    started=1
    break
  fi
  # The port was taken: the server stopped by itself; try another one.
  as_owner "$bindir/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
done
if [ -z "$started" ]; then
  cat "$log" >&2 || true
  exit 1
fi
# The server catalogue the suites copy for each test, from the current schema.
template=
if [ -f "$here/server-schema.sh" ]; then
  "$bindir/psql" -X -q -h "$folder" -p "$port" -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE DATABASE lumbrel_template TEMPLATE template0 ENCODING 'UTF8'" >/dev/null
  bash "$here/server-schema.sh" |
    "$bindir/psql" -X -q -h "$folder" -p "$port" -d lumbrel_template -v ON_ERROR_STOP=1 -1 >/dev/null
  # Statistics now, as a server in use has them: otherwise the background analysis takes
  # them in the middle of a run and the plans (and any order a statement leaves open) change.
  "$bindir/psql" -X -q -h "$folder" -p "$port" -d lumbrel_template -c "ANALYZE" >/dev/null
  template=lumbrel_template
fi
{
  printf 'folder=%s\n' "$folder"
  printf 'socket=%s\n' "$folder"
  printf 'template=%s\n' "$template"
  printf 'port=%s\n' "$port"
  printf 'user=%s\n' "$user"
  printf 'password=%s\n' "$password"
} >"$envfile.tmp"
chmod 600 "$envfile.tmp"
mv -f "$envfile.tmp" "$envfile"
echo "PostgreSQL test cluster on 127.0.0.1:$port, socket in $folder"
