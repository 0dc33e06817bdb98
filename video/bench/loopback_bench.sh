#!/usr/bin/env bash
# Loopback measurement of the video engine: one sender feeding N receivers (each a process of
# its own, as in a meeting), synthetic camera. Prints the sender's CPU use and each receiver's
# pictures and capture-to-draw latency.
#   video/bench/loopback_bench.sh [BUILD_DIR] [RECEIVERS] [SIZE_CODE] [RATE] [SECONDS]
# Defaults: build 7 4 15 10 (352x288 at 15 frames a second to 7 members for 10 s).
set -euo pipefail
build=${1:-build}
receivers=${2:-7}
size=${3:-4}
rate=${4:-15}
seconds=${5:-10}
peer="$build/bin/wvvideo-peer"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

sender_id=1000
members=()
for ((i = 1; i <= receivers; i++)); do
    id=$((2000 + i))
    "$peer" --id "$id" --listen "$sender_id" --rate "$rate" --seconds $((seconds + 3)) \
        >"$work/receiver$i" </dev/null &
    for _ in $(seq 100); do grep -q '^ready' "$work/receiver$i" && break; sleep 0.05; done
    port=$(awk '/^socket/ {print $3}' "$work/receiver$i")
    members+=(--member "$id:$port")
done

"$peer" --id "$sender_id" --size "$size" --rate "$rate" --send --seconds "$seconds" \
    "${members[@]}" </dev/null >"$work/sender"
wait

read -r _ user system wall < <(grep '^cpu_ms' "$work/sender")
echo "sender: size code $size, rate $rate, $receivers receivers, ${wall} ms:" \
     "user ${user} ms, system ${system} ms," \
     "CPU $(awk -v u="$user" -v s="$system" -v w="$wall" 'BEGIN {printf "%.1f", 100 * (u + s) / w}')% of one core"
for ((i = 1; i <= receivers; i++)); do
    pictures=$(awk '/^pictures/ {print $2}' "$work/receiver$i")
    latency=$(awk '/^latency_ms/ {print "mean " $2 " ms, median " $3 " ms, max " $4 " ms"}' "$work/receiver$i")
    read -r _ ruser rsystem rwall < <(grep '^cpu_ms' "$work/receiver$i")
    echo "receiver $i: $pictures pictures, latency ${latency:-none}, CPU $(awk -v u="$ruser" -v s="$rsystem" -v w="$rwall" 'BEGIN {printf "%.1f", 100 * (u + s) / w}')%"
done
