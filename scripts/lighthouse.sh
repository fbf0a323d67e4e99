#!/usr/bin/env bash
# lighthouse.sh [RUNS]: measures the browser page (build/web, from scripts/build-web.sh) with
# Lighthouse as a phone sees it (its mobile preset: a mid-range phone on a slow network with
# its processor slowed four times), in Debian's chromium, served on 127.0.0.1. Prints each
# run's category scores, total blocking time, first and largest contentful paint and
# cumulative layout shift. Lighthouse is a development tool from npm, pinned, installed into
# build/tools/lighthouse on first use.
# Not a test: these are measurements, and they vary from run to run. KEEP_REPORTS=FOLDER
# keeps the reports.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
[ -f build/web/index.html ] || { echo "lighthouse.sh: no page in build/web: run scripts/build-web.sh" >&2; exit 1; }
tools=build/tools/lighthouse
if [ ! -x $tools/node_modules/.bin/lighthouse ]; then
  mkdir -p $tools
  # 12.2.3: later versions want a newer Node than Debian's.
  if ! npm i --prefix $tools -E --no-audit --no-fund lighthouse@12.2.3 >$tools/npm.log 2>&1; then
    cat $tools/npm.log
    exit 1
  fi
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# Served as a static host serves it: compressed with gzip when the browser takes it.
python3 - "$port" <<'PY' &
import gzip, http.server, os, sys
types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
         '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
         '.png': 'image/png'}
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split('?')[0].lstrip('/') or 'index.html'
        file = os.path.join('build/web', os.path.normpath(path))
        if '..' in path or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, 'rb') as f:
            body = f.read()
        self.send_response(200)
        self.send_header('Content-Type', types.get(os.path.splitext(file)[1], 'text/plain'))
        if 'gzip' in self.headers.get('Accept-Encoding', '') and not file.endswith('.png'):
            body = gzip.compress(body, 9)
            self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
PY
server=$!
trap 'kill $server' EXIT
sleep 0.5
out=$(mktemp -d)
for run in $(seq "$runs"); do
  CHROME_PATH=${CHROME_PATH:-/usr/bin/chromium} $tools/node_modules/.bin/lighthouse \
    "http://127.0.0.1:$port/" --quiet --output=json --output-path="$out/run$run.json" \
    --chrome-flags="--headless=new --no-sandbox --disable-gpu --disable-dev-shm-usage" || true
  python3 - "$out/run$run.json" "$run" <<'PY'
import json, sys
try:
    report = json.load(open(sys.argv[1]))
except (OSError, ValueError) as e:
    sys.exit('run %s: no report (%s)' % (sys.argv[2], e))
scores = ', '.join('%s %d' % (c['title'].lower(), round(100 * (c['score'] or 0)))
                   for c in report['categories'].values())
audits = report['audits']
failed = [a['id'] for c in report['categories'].values() for r in c['auditRefs']
          if r.get('weight', 0) > 0 and (audits[r['id']].get('score') is not None)
          and audits[r['id']]['score'] < 1 and c['id'] != 'performance']
print('run %s: %s; total blocking time %.0f ms, first contentful paint %.0f ms, largest %.0f ms, '
      'cumulative layout shift %.3f'
      % (sys.argv[2], scores, audits['total-blocking-time']['numericValue'],
         audits['first-contentful-paint']['numericValue'],
         audits['largest-contentful-paint']['numericValue'],
         audits['cumulative-layout-shift']['numericValue']))
element = audits.get('largest-contentful-paint-element', {}).get('details', {})
snippets = [i.get('node', {}).get('snippet', '') for item in element.get('items', [])
            for i in item.get('items', []) if isinstance(i, dict) and 'node' in i]
if snippets:
    print('  its largest contentful paint: ' + snippets[0][:100])
if failed:
    print('  audits short of full marks outside performance: ' + ', '.join(failed))
PY
done
[ -n "${KEEP_REPORTS:-}" ] && cp "$out"/*.json "$KEEP_REPORTS"/ || true
rm -rf "$out"
