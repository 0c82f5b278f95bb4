#!/usr/bin/env bash
# The score service's benchmarks, all against 127.0.0.1, every request a
# real score submission (made with the game's scramble) on its own
# connection. Figures and ratios are printed; nothing here fails on a goal.
#
#   bench/service/run.sh [build-dir]      (default: build)
#
# 1. Throughput: wrk (submit.lua: one raw request per connection) for
#    BENCH_SECONDS against a minimal Boost.Beast server that answers a fixed
#    body and stores nothing (the ceiling), then against the service on
#    SQLite (WAL, synchronous=FULL, group commit).
#    Goal: ours >= 0.7 x the ceiling, with no errors and no non-200 reply.
#    Also each server's CPU time per request, a figure that a busy machine
#    disturbs far less than the rates, and the service once more with one
#    network thread (--threads 1).
# 2. Latency: bench_loadgen at half of our rate from (1), open loop.
#    Goal: p99 <= 20 ms and no listen-queue overflow (TcpExt ListenOverflows).
# 3. Hostile traffic: the same fixed rate while 256 slow clients drip a byte
#    a second and 16 streams send endless headers, each from its own
#    loopback address, against a freshly started service.
#    Goal: p99 <= 50 ms and the service's peak memory (VmHWM) < 64 MB.
# 4. PostgreSQL: run (1) against the service on a private, durable
#    PostgreSQL (fsync on), with one and with two service processes.
#
# The services run with the rate limits off and a high per-address cap:
# every benchmark client shares 127.0.0.1, which the defaults would rightly
# throttle.
#
# Environment: BENCH_SECONDS (30), BENCH_CONNECTIONS (64, wrk's),
# BENCH_REQUESTS (20000 distinct submissions, cycled).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
for program in huddlewick-scores bench_fixed_server bench_loadgen bench_make_requests bench_postgres; do
  if [ ! -x "$bin/$program" ]; then
    echo "missing $bin/$program: build it with cmake --build $build --target $program" >&2
    exit 1
  fi
done
command -v wrk >/dev/null || { echo "wrk is not installed (Debian package wrk)" >&2; exit 1; }

seconds=${BENCH_SECONDS:-30}
connections=${BENCH_CONNECTIONS:-64}
count=${BENCH_REQUESTS:-20000}
service_args=(--rate-address off --rate-user off --max-connections-per-address 100000
              --max-connections 100000)

work=$(mktemp -d /tmp/hwbench-XXXXXX)
pids=()
pg_pid=""
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$pg_pid" ] && kill "$pg_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start LOG PATTERN PROGRAM ARGS...: runs a server in the background with
# its stderr in LOG and waits (20 s at most) for the line naming its port.
# Sets $started_pid and $started_port.
start() {
  local log=$1 pattern=$2
  shift 2
  "$@" 2>"$log" &
  started_pid=$!
  pids+=("$started_pid")
  for _ in $(seq 400); do
    started_port=$(sed -n "s/.*${pattern}[0-9.]*:\([0-9]*\).*/\1/p" "$log" | head -n1)
    [ -n "$started_port" ] && return 0
    kill -0 "$started_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "could not start $*:" >&2
  cat "$log" >&2
  exit 1
}

# stop PID: SIGTERM and wait.
stop() {
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# wrk_run PORT THREADS CONNECTIONS: wrk's RESULT line.
wrk_run() {
  wrk -t"$2" -c"$3" -d"${seconds}s" -s "$root/bench/service/submit.lua" "http://127.0.0.1:$1" \
    -- "$work/requests.txt" | grep '^RESULT'
}

# field NAME LINE: the value of NAME=value in a RESULT line.
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

listen_overflows() {
  awk '/^TcpExt:/ { if (!seen) { for (i = 1; i <= NF; i++) name[i] = $i; seen = 1 }
                    else { for (i = 1; i <= NF; i++) if (name[i] == "ListenOverflows") print $i } }' /proc/net/netstat
}

# cpu_us PID REQUESTS: the process's CPU time (user + system) per request,
# in microseconds; unlike a rate, it hardly depends on what else the
# machine is running.
cpu_us() {
  awk -v n="$2" -v hz="$(getconf CLK_TCK)" '{ printf "%.0f", (n > 0 ? ($14 + $15) / hz * 1e6 / n : 0) }' "/proc/$1/stat"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

"$bin/bench_make_requests" "$count" >"$work/requests.txt"
echo "score service benchmarks: ${seconds} s per run, $(nproc) cores, $count distinct submissions cycled"

echo
echo "== 1. durable submissions per second (wrk, $connections connections, a new one per request) =="
start "$work/fixed.log" "listening on " "$bin/bench_fixed_server" 127.0.0.1:0
peer=$(wrk_run "$started_port" 2 "$connections")
peer_cpu=$(cpu_us "$started_pid" "$(field requests "$peer")")
stop "$started_pid"
start "$work/sqlite.log" "listening on " "$bin/huddlewick-scores" --listen 127.0.0.1:0 \
  --store "sqlite:$work/scores.db" "${service_args[@]}"
ours=$(wrk_run "$started_port" 2 "$connections")
ours_cpu=$(cpu_us "$started_pid" "$(field requests "$ours")")
stop "$started_pid"
# The same with one network thread: no connection is handed from the
# accepting thread to another, and fewer threads wake per commit.
start "$work/sqlite1.log" "listening on " "$bin/huddlewick-scores" --listen 127.0.0.1:0 \
  --store "sqlite:$work/scores1.db" "${service_args[@]}" --threads 1
one_thread=$(wrk_run "$started_port" 2 "$connections")
one_thread_cpu=$(cpu_us "$started_pid" "$(field requests "$one_thread")")
stop "$started_pid"
peer_rate=$(field per_second "$peer")
ours_rate=$(field per_second "$ours")
stored=$(sqlite3 "$work/scores.db" "SELECT count(*) FROM submissions")
echo "ceiling (fixed body, stores nothing): $peer_rate/s  ($peer)"
echo "ours (SQLite, synchronous=FULL):      $ours_rate/s  ($ours)"
echo "rows in the audit table afterwards: $stored"
echo "ratio ours / ceiling: $(ratio "$ours_rate" "$peer_rate")  (goal >= 0.70, errors and non2xx 0)"
echo "server CPU per request: ceiling $peer_cpu us, ours $ours_cpu us (ratio $(ratio "$peer_cpu" "$ours_cpu"))"
echo "ours with one network thread: $(field per_second "$one_thread")/s, ratio to the ceiling" \
  "$(ratio "$(field per_second "$one_thread")" "$peer_rate"), CPU per request $one_thread_cpu us  ($one_thread)"

half=$(( ours_rate / 2 ))
[ "$half" -ge 1 ] || half=1

echo
echo "== 2. latency at half our rate: $half/s for ${seconds} s, open loop =="
start "$work/sqlite2.log" "listening on " "$bin/huddlewick-scores" --listen 127.0.0.1:0 \
  --store "sqlite:$work/scores.db" "${service_args[@]}"
before=$(listen_overflows)
latency=$("$bin/bench_loadgen" --target "127.0.0.1:$started_port" --requests "$work/requests.txt" \
  --rate "$half" --seconds "$seconds")
after=$(listen_overflows)
stop "$started_pid"
echo "$latency" | grep -v '^RESULT'
echo "p99 $(field p99_ms "$(grep '^RESULT' <<<"$latency")") ms (goal <= 20); listen overflows during the run: $((after - before)) (goal 0)"

echo
echo "== 3. the same rate with 256 slow clients and 16 endless-header streams =="
start "$work/hostile.log" "listening on " "$bin/huddlewick-scores" --listen 127.0.0.1:0 \
  --store "sqlite:$work/scores.db" "${service_args[@]}"
# The hostile clients run in a process of their own, from a second before
# the measured exchanges until a second after, so the measuring generator
# spends its time on the exchanges it times.
"$bin/bench_loadgen" --target "127.0.0.1:$started_port" --requests "$work/requests.txt" \
  --rate 0 --seconds $((seconds + 2)) --slow 256 --endless 16 >"$work/attack.txt" &
attack=$!
sleep 1
hostile=$("$bin/bench_loadgen" --target "127.0.0.1:$started_port" --requests "$work/requests.txt" \
  --rate "$half" --seconds "$seconds")
wait "$attack"
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$started_pid/status")
stop "$started_pid"
echo "$hostile" | grep -v '^RESULT'
grep '^hostile' "$work/attack.txt"
echo "p99 $(field p99_ms "$(grep '^RESULT' <<<"$hostile")") ms (goal <= 50); service peak memory $((peak_kb / 1024)) MB (goal < 64)"
echo "service's refusal counts: $(grep -o 'refused:.*' "$work/hostile.log" | tail -n1)"

echo
echo "== 4. PostgreSQL store (private server, fsync on): wrk as in 1 =="
coproc PG { exec "$bin/bench_postgres" bench; }
pg_pid=$PG_PID
read -r -t 120 pg_url <&"${PG[0]}" || { echo "PostgreSQL did not start" >&2; exit 1; }
start "$work/pg1.log" "listening on " "$bin/huddlewick-scores" --listen 127.0.0.1:0 --store "$pg_url" \
  "${service_args[@]}"
one=$(wrk_run "$started_port" 2 "$connections")
stop "$started_pid"
start "$work/pg2a.log" "listening on " "$bin/huddlewick-scores" --listen 127.0.0.1:0 --store "$pg_url" \
  "${service_args[@]}"
a_pid=$started_pid a_port=$started_port
start "$work/pg2b.log" "listening on " "$bin/huddlewick-scores" --listen 127.0.0.1:0 --store "$pg_url" \
  "${service_args[@]}"
b_pid=$started_pid b_port=$started_port
wrk_run "$a_port" 1 $((connections / 2)) >"$work/pg2a.result" &
wrk_a=$!
wrk_run "$b_port" 1 $((connections / 2)) >"$work/pg2b.result" &
wrk_b=$!
wait "$wrk_a" "$wrk_b"
stop "$a_pid"
stop "$b_pid"
two_a=$(cat "$work/pg2a.result")
two_b=$(cat "$work/pg2b.result")
two_rate=$(( $(field per_second "$two_a") + $(field per_second "$two_b") ))
echo "one process:   $(field per_second "$one")/s  ($one)"
echo "two processes: $two_rate/s  (a: $two_a; b: $two_b)"
echo "ratio to the SQLite service: one $(ratio "$(field per_second "$one")" "$ours_rate"), two $(ratio "$two_rate" "$ours_rate")"
exec {PG[1]}>&-
wait "$pg_pid" 2>/dev/null || true
pg_pid=""
