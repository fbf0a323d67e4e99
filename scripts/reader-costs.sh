#!/usr/bin/env bash
# reader-costs.sh [SIM]: what the readers of recordings cost on the worst recordings they take
# or refuse: the time and the peak memory of smallgame-sim --check and --verify (a file and a
# link) on each. A measurement, not a test: it prints a table and fails only when a reader
# does. SIM defaults to build/release/smallgame-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${1:-build/release/smallgame-sim}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

head='# smallgame recording 1
seed 1'
# Largest accepted: 64 MB of the cheapest lines. The most work: ten million frames. Refused:
# a hash flood, a billion frames, and a 64 MB link of hash lines.
python3 - "$dir" <<'PY'
import sys, os
d = sys.argv[1]
head = "# smallgame recording 1\nseed 1\n"
def write(name, body):
    with open(os.path.join(d, name), "w") as f:
        f.write(head + body)
line = "move 1 1\n"
write("moves-64mb.sim", line * ((64 * 2**20 - len(head)) // len(line)))
write("frames-10m.sim", "frame 999999\n" * 10)
write("hash-flood.sim", "hash\n" * 1_700_000)
write("billion.sim", "frame 1000000000\n")
write("hash-64mb.sim", "hash\n" * ((64 * 2**20 - len(head)) // 5))
PY
links=()
for f in "$dir"/*.sim; do
  python3 - "$f" "$f.link" <<'PY'
import sys, zlib, base64
text = open(sys.argv[1], "rb").read()
c = zlib.compressobj(9, zlib.DEFLATED, -15)
packed = c.compress(text) + c.flush()
open(sys.argv[2], "w").write("http://127.0.0.1:8000/#run=" +
                             base64.urlsafe_b64encode(packed).decode().rstrip("="))
PY
done
printf '%-16s %-22s %10s %10s %8s  %s\n' recording reader bytes seconds MB verdict
for f in "$dir"/*.sim; do
  name=$(basename "$f" .sim)
  for how in "--check FILE" "--verify FILE" "--verify LINK --from-link"; do
    file=$f
    [[ $how == *LINK* ]] && file=$f.link
    args=${how/FILE/$file}
    args=${args/LINK/$file}
    /usr/bin/time -f '%e %M' -o "$dir/time" "$sim" $args >"$dir/out" 2>&1 || true
    read -r secs kb < <(tail -n 1 "$dir/time")
    verdict=$(grep -o -m1 -E '"verdict":"[a-z-]*"|ok, [0-9]+ frames|asks for more than [0-9a-z ]*|line [0-9]+: [a-z ]*' "$dir/out" | head -c 60 || true)
    printf '%-16s %-22s %10s %10s %8s  %s\n' "$name" "${how%% *} ${how#* }" "$(stat -c %s "$file")" \
      "$secs" "$((kb / 1024))" "$verdict"
  done
done
