#!/usr/bin/env bash
# Start-up of the window and the "rates" listing with a 100 100-row rate
# catalogue, each timed as a whole process against its reference in the same
# run: start-up against the same start-up with an empty catalogue, "rates"
# against sqlite3 printing the same columns as JSON.
#
#   bench/startup/catalogue-startup.sh [BUILD_DIR]   (default build/default)
#
# Needs hyperfine and sqlite3. The window runs offscreen.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
app=$(realpath "$build/src/ruvo-smeta")
cli=$(realpath "$build/src/ruvo-smeta-cli")
for tool in hyperfine sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Both folders go through a first start (the starter catalogue, templates),
# then get their catalogue.
for dir in empty big; do
  mkdir -p "$work/$dir"
  "$cli" --workdir "$work/$dir" init >/dev/null
  "$app" --workdir "$work/$dir" --quit-after-show
  sqlite3 "$work/$dir/Sp/price.db" "DELETE FROM price1; VACUUM;"
done
# 100 kinds, 5 sub-kinds each, 199 rates in each sub-kind, in table order.
sqlite3 "$work/big/Sp/price.db" <<'SQL'
WITH RECURSIVE
  k(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM k WHERE k < 100),
  s(s) AS (SELECT 0 UNION ALL SELECT s + 1 FROM s WHERE s < 5),
  n(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM n WHERE n < 199)
INSERT INTO price1 (edras, nameras, edizm, rub, rec)
SELECT CASE WHEN s = 0 THEN k WHEN n = 0 THEN k || '-' || s ELSE k || '-' || s || '-' || n END,
       CASE WHEN s = 0 THEN 'Вид работ ' || k WHEN n = 0 THEN 'Подвид ' || s
            ELSE 'Штукатурка стен по маякам, вариант ' || (n % 37) END,
       CASE WHEN s = 0 THEN NULL WHEN n = 0 THEN 'пв' ELSE 'м2' END,
       CASE WHEN s > 0 AND n > 0 THEN 100 + n END,
       CASE WHEN s > 0 AND n > 0 THEN n END
FROM k, s, n
WHERE s = 0 AND n = 0 OR s > 0
ORDER BY k, s, n;
SQL
echo "rows: $(sqlite3 "$work/big/Sp/price.db" 'SELECT count(*) FROM price1')"

ratio() {
  python3 - "$1" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
a, b = r[0]["median"], r[1]["median"]
print(f"{r[0]['command']}\n  median {a:.3f} s\n{r[1]['command']}\n  median {b:.3f} s\nratio {a / b:.2f}")
PY
}

hyperfine -N --warmup 2 --runs 15 --export-json "$work/startup.json" \
  -n "start-up, 100 100 rates" "$app --workdir $work/big --quit-after-show" \
  -n "start-up, empty catalogue" "$app --workdir $work/empty --quit-after-show" >/dev/null
ratio "$work/startup.json"

hyperfine -N --warmup 2 --runs 15 --export-json "$work/rates.json" \
  -n "ruvo-smeta-cli rates" "$cli --workdir $work/big rates" \
  -n "sqlite3 -json, same columns" \
  "sqlite3 -json $work/big/Sp/price.db 'SELECT edras, nameras, edizm, rub FROM price1 WHERE 1'" >/dev/null
ratio "$work/rates.json"
