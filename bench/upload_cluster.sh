#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Upload and fetch, as fast as 16 clients go: the one-machine service (SQLite
# and a folder) against 1, 2 and 4 instances over PostgreSQL 15 and Ceph's
# RADOS Gateway behind nginx (and 2 over PostgreSQL with the images in a
# shared folder, to tell the stores apart), all in one run on this machine,
# with the CPU each part used and each rate as a ratio of the one-machine one.
# Figures only; nothing is checked.
#   bench/upload_cluster.sh [--seconds N] [--clients N] [--bytes N] [--durable]
#                           [--instances "1 2 4"]
# --durable keeps PostgreSQL's fsync and synchronous commits on, as on a
# production server (the tests turn them off).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIK_BUILD:-$root/build/default}
seconds=10 clients=16 bytes=102400 counts="1 2 4"
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift ;;
    --clients) clients=$2; shift ;;
    --bytes) bytes=$2; shift ;;
    --instances) counts=$2; shift ;;
    --durable) export TAVIK_TEST_POSTGRES_DURABLE=1 ;;
    *) echo "usage: $0 [--seconds N] [--clients N] [--bytes N] [--durable] [--instances LIST]" >&2
       exit 2 ;;
    esac
    shift
done
if [ -z "${TAVIK_BENCH_STORES:-}" ]; then
    export TAVIK_BENCH_STORES=1
    exec "$root/tests/upload/with-postgresql" "$root/tests/upload/with-object-store" "$0" "${args[@]}"
fi
[ -n "${TAVIK_TEST_POSTGRES:-}" ] && [ -n "${TAVIK_TEST_S3_ENDPOINT:-}" ] ||
    { echo "upload_cluster.sh: needs PostgreSQL 15 and Ceph (scripts/setup --tests)" >&2; exit 1; }
server=$build/server/tavik-upload-server
probe=$build/bench/upload_cluster_probe
for f in "$server" "$probe"; do
    [ -x "$f" ] || { echo "upload_cluster.sh: build $f first (scripts/build)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tavik-bench-upload.XXXXXX)
pids=()
stop_all() {
    for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
tck=$(getconf CLK_TCK)
pg_folder=$(dirname "$TAVIK_TEST_POSTGRES_CTL")
ceph_folder=$(dirname "$TAVIK_TEST_S3_CTL")

# A program that says "listening on https://127.0.0.1:PORT" once it serves,
# started in the background: its pid in $started_pid, its port in $started_port.
start() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    started_pid=$!
    pids+=("$started_pid")
    for _ in $(seq 400); do
        started_port=$(sed -n 's|.*listening on https://127.0.0.1:\([0-9]*\).*|\1|p' "$log")
        [ -z "$started_port" ] || return 0
        sleep 0.05
    done
    echo "upload_cluster.sh: $* did not start:" >&2
    cat "$log" >&2
    exit 1
}
# Clock ticks used so far by these processes and their children.
ticks() {
    local total=0 p
    for p in "$@" $(for q in "$@"; do pgrep -P "$q" || true; done); do
        [ -r "/proc/$p/stat" ] || continue
        total=$((total + $(sed 's/.*) //' "/proc/$p/stat" | awk '{print $12 + $13}')))
    done
    echo "$total"
}
rss() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }

pg_pids() { head -n 1 "$pg_folder/data/postmaster.pid"; }
rgw_pids() { cat "$ceph_folder/rgw.pid"; }
ceph_pids() { cat "$ceph_folder"/run/*.pid 2>/dev/null || pgrep -f "ceph-(mon|osd) -c $ceph_folder" || true; }

printf '%-28s %8s %8s %8s %8s %7s  %s\n' "service" "pairs/s" "ratio" "p50 ms" "p95 ms" "errors" \
    "CPU s (of $seconds s): instances, postgres, radosgw, ceph mon+osd, nginx, clients"
baseline=
run() {
    local name=$1 port=$2
    shift 2
    local instances=("$@")
    local nginx_pids=()
    [ -z "${nginx_pid:-}" ] || nginx_pids=("$nginx_pid")
    local before=("$(ticks "${instances[@]}")" "$(ticks $(pg_pids))" "$(ticks $(rgw_pids))"
        "$(ticks $(ceph_pids))" "$(ticks "${nginx_pids[@]}")")
    local line
    line=$("$probe" --port "$port" --clients "$clients" --seconds "$seconds" --bytes "$bytes")
    local after=("$(ticks "${instances[@]}")" "$(ticks $(pg_pids))" "$(ticks $(rgw_pids))"
        "$(ticks $(ceph_pids))" "$(ticks "${nginx_pids[@]}")")
    local rate p50 p95 errors cpu
    read -r _ _ _ errors _ _ _ rate _ p50 _ p95 _ cpu <<<"$line"
    [ -n "$baseline" ] || baseline=$rate
    local cpus=() i
    for i in 0 1 2 3 4; do
        cpus+=("$(awk -v d=$((after[i] - before[i])) -v t="$tck" 'BEGIN {printf "%.1f", d / t}')")
    done
    printf '%-28s %8s %8s %8s %8s %7s  %s, %s, %s, %s, %s, %s\n' "$name" "$rate" \
        "$(awk -v r="$rate" -v b="$baseline" 'BEGIN {printf "%.2f", (b > 0 ? r / b : 0)}')" \
        "$p50" "$p95" "$errors" "${cpus[@]}" "$cpu"
}

no_limits=(--daily-limit 0 --address-uploads 0 --address-registrations 0)

# The one-machine service, as deployed: alone, clients straight to it.
nginx_pid=
start "$work/single.log" "$server" --listen 127.0.0.1:0 --cert "$work/cert.pem" \
    --key "$work/key.pem" --data "$work/single" "${no_limits[@]}"
single_pid=$started_pid
single_rest=$(rss "$single_pid" VmRSS)
run "one machine (SQLite+folder)" "$started_port" "$single_pid"
stop_all

# n instances over PostgreSQL, the images in the bucket (objects=s3) or in one
# folder they share (objects=folder, which tells the two stores' costs apart).
cluster() {
    local n=$1 objects=$2
    local database=bench$n$objects
    /usr/lib/postgresql/15/bin/createdb --maintenance-db="$TAVIK_TEST_POSTGRES" "$database"
    local uri=${TAVIK_TEST_POSTGRES%/*}/$database
    local where=(--objects "s3://$TAVIK_TEST_S3_BUCKET/$database/" --s3-endpoint "$TAVIK_TEST_S3_ENDPOINT")
    [ "$objects" = s3 ] || where=()
    instance_pids=()
    local upstreams=() i
    for i in $(seq "$n"); do
        start "$work/instance-$database-$i.log" "$server" --listen 127.0.0.1:0 --cert "$work/cert.pem" \
            --key "$work/key.pem" --data "$work/shared-$database" "${no_limits[@]}" \
            --trusted-proxy 127.0.0.1 --database "$uri" "${where[@]}"
        instance_pids+=("$started_pid")
        upstreams+=(--upstream "127.0.0.1:$started_port")
    done
    rest=$(rss "${instance_pids[0]}" VmRSS)
    start "$work/nginx-$database.log" "$root/tests/upload/nginx-front" --listen 127.0.0.1:0 \
        --cert "$work/cert.pem" --key "$work/key.pem" --data "$work/nginx-$database" \
        --workers 2 "${upstreams[@]}"
    nginx_pid=$(cat "$work/nginx-$database/nginx.pid")
    front_port=$started_port
}

cluster 2 folder
run "2 behind nginx, PG+folder" "$front_port" "${instance_pids[@]}"
stop_all

for n in $counts; do
    cluster "$n" s3
    run "$n behind nginx, PG+RGW" "$front_port" "${instance_pids[@]}"
    peak=$(rss "${instance_pids[0]}" VmHWM)
    echo "    memory of one instance: $rest KiB at rest, $peak KiB at its peak under load"
    stop_all
done
echo "one-machine service: $single_rest KiB at rest"
