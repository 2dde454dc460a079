#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The upload service's reservation in PostgreSQL alone, with pgbench: what
# every upload runs to take its place and, once its bytes are stored, to
# commit its image, 16 clients at once on a PostgreSQL with fsync and
# synchronous commits on, as in production. Every upload of the day raises one
# counter row (service_days, the day's bytes), locked until its transaction
# commits; measured four ways in one run:
#   flushed        a transaction of three round trips (BEGIN, the statement,
#                  COMMIT) whose commit waits for the WAL flush, the row locked
#                  all along: how the service began
#   unflushed      the same with SET LOCAL synchronous_commit = off
#   one statement  tavik_reserve(), as the service does it (the schema's step 3)
#   row per client the first with a day row per client: what no shared row costs
# Figures only; nothing is checked.
#   bench/upload_day_row.sh [--seconds N] [--clients N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIK_BUILD:-$root/build/default}
seconds=8 clients=16
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift ;;
    --clients) clients=$2; shift ;;
    *) echo "usage: $0 [--seconds N] [--clients N]" >&2; exit 2 ;;
    esac
    shift
done
if [ -z "${TAVIK_BENCH_STORES:-}" ]; then
    export TAVIK_BENCH_STORES=1 TAVIK_TEST_POSTGRES_DURABLE=1
    exec "$root/tests/upload/with-postgresql" "$0" "${args[@]}"
fi
[ -n "${TAVIK_TEST_POSTGRES:-}" ] || { echo "upload_day_row.sh: needs PostgreSQL 15" >&2; exit 1; }
bin=/usr/lib/postgresql/15/bin
work=$(mktemp -d /tmp/tavik-bench-day.XXXXXX)
server_pid=
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

# The schema, as an instance makes it.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
"$bin/createdb" --maintenance-db="$TAVIK_TEST_POSTGRES" bench
uri=${TAVIK_TEST_POSTGRES%/*}/bench
"$build/server/tavik-upload-server" --listen 127.0.0.1:0 --cert "$work/cert.pem" \
    --key "$work/key.pem" --data "$work/data" --database "$uri" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 200); do grep -q listening "$work/server.log" && break; sleep 0.05; done
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=

# $1: what follows BEGIN; $2: the day of the day row, as SQL.
script() {
    cat <<SQL
\set id random(1, 9000000000000000000)
BEGIN;
$1
WITH today AS (SELECT (now() AT TIME ZONE 'UTC')::date AS day),
 device AS (INSERT INTO device_days AS c (key_hash, day, images)
  SELECT 'device' || :client_id, day, 1 FROM today
  ON CONFLICT (key_hash, day) DO UPDATE SET images = c.images + 1
  WHERE c.images < 1000000000 RETURNING c.day),
 service AS (INSERT INTO service_days AS s (day, bytes)
  SELECT $2, 102400 FROM device
  ON CONFLICT (day) DO UPDATE SET bytes = s.bytes + 102400
  WHERE s.bytes + 102400 <= 1000000000000000 RETURNING s.day),
 image AS (INSERT INTO images (id, key_hash, day, bytes)
  SELECT :id::text, 'device' || :client_id, day, 102400 FROM service RETURNING id)
 SELECT (SELECT count(*) FROM device), (SELECT count(*) FROM image);
COMMIT;
UPDATE images SET committed = true WHERE id = :id::text AND swept IS NULL;
SQL
}
# The service's own: one statement (tavik_reserve, which the schema makes).
cat >"$work/function.sql" <<'SQL'
\set id random(1, 9000000000000000000)
SELECT tavik_reserve(:id::text, 'device' || :client_id, 102400, 1000000000, 1000000000000000);
UPDATE images SET committed = true WHERE id = :id::text AND swept IS NULL;
SQL
script "" "day" >"$work/hot.sql"
script "SET LOCAL synchronous_commit = off;" "day" >"$work/async.sql"
script "" "day + :client_id::integer" >"$work/spread.sql"

printf '%-16s %10s %14s\n' "day row" "uploads/s" "latency avg ms"
for variant in hot async function spread; do
    label=$variant
    case $variant in
    hot) label="flushed" ;;
    async) label="unflushed" ;;
    function) label="one statement" ;;
    spread) label="row per client" ;;
    esac
    out=$("$bin/pgbench" -n -M extended -c "$clients" -j 2 -T "$seconds" -f "$work/$variant.sql" "$uri" 2>&1) ||
        { echo "$out" >&2; exit 1; }
    tps=$(sed -n 's/^tps = \([0-9.]*\).*/\1/p' <<<"$out")
    latency=$(sed -n 's/^latency average = \([0-9.]*\) ms/\1/p' <<<"$out")
    printf '%-16s %10.0f %14s\n' "$label" "$tps" "$latency"
done
