#!/usr/bin/env bash
# The console's memory and the cost of its state over run directories of 8 and 100 instances,
# each with a day's journal (the example day's, played by the simulator) and a 1 MiB log.
#   bench/console_memory.sh [build/qelvo-pilot]
set -euo pipefail
binary="$(realpath "${1:-build/qelvo-pilot}")"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$binary" sim --journal "$work/day.jsonl" "$here/examples/day.json" >/dev/null
python3 - "$work" <<'PY'
import sys
line = "[9:0:0]脚本正在运行中，，，请不要手动干涉！！！！检测人物当前状态中------------野外挂机杀怪中。。。。\r\n"
data = line.encode() * ((1 << 20) // len(line.encode()) + 1)
open(sys.argv[1] + "/day.log", "wb").write(data[: 1 << 20])
PY
for n in 8 100; do
  dir="$work/run$n"
  mkdir -p "$dir"
  zh=""
  for i in $(seq 1 "$n"); do
    name="窗口$i"
    zh+="[$name]"$'\r\n'"配置=默认"$'\r\n'
    mkdir -p "$dir/logs/$name"
    sed "s/\"instance\":\"day\"/\"instance\":\"$name\"/" "$work/day.jsonl" \
      >"$dir/logs/$name/2026-12-14.journal.jsonl"
    cp "$work/day.log" "$dir/logs/$name/2026-12-14.log"
  done
  printf '%s' "$zh" | iconv -f UTF-8 -t GBK >"$dir/zh.ini"
  printf '[qbpz]\r\nname=默认\r\n' | iconv -f UTF-8 -t GBK >"$dir/pz.ini"
  "$binary" console --run-dir "$dir" >"$work/address" 2>/dev/null &
  pid=$!
  started=$(date +%s%N)
  until [ -s "$work/address" ]; do sleep 0.02; done
  ready_ms=$(( ($(date +%s%N) - started) / 1000000 ))
  address="$(head -1 "$work/address")"
  port="${address#http://127.0.0.1:}"
  port="${port%%/*}"
  token="${address#*token=}"
  cpu0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 4  # a few readings of the run directory
  state_ms=$(curl -s -o "$work/state.json" -w '%{time_total}' -b "qelvo_console=$token" \
    "http://127.0.0.1:$port/api/state")
  page_bytes=$(curl -s -b "qelvo_console=$token" "http://127.0.0.1:$port/" | wc -c)
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  cpu=$(( $(awk '{print $14 + $15}' "/proc/$pid/stat") - cpu0 ))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  echo "$n instances: ready in ${ready_ms} ms (the first reading), resident ${rss} KiB (peak ${hwm} KiB), state $(wc -c <"$work/state.json") bytes in ${state_ms} s, page ${page_bytes} bytes, CPU $cpu ticks (1/$(getconf CLK_TCK) s) over the next 4 s"
done
