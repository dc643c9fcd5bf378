#!/usr/bin/env bash
# Installs what is missing, builds, starts the servers the tests need, runs
# every test and exits with ctest's status. RUVO_TEST_PRESET=debug does the
# same with the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
preset=${RUVO_TEST_PRESET:-default}

bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

# Servers the tests need. Each start_* function starts one on loopback and
# registers its stop in cleanup; add new ones here.
CLEANUP=()
cleanup() {
  for ((i = ${#CLEANUP[@]} - 1; i >= 0; i--)); do eval "${CLEANUP[$i]}" || true; done
}
trap cleanup EXIT

start_mariadb() {
  local dir="build/$preset/mariadb-test" out line
  if ! out=$(bash tests/servers/mariadb-test-server.sh start "$dir"); then
    echo "test.sh: the test MariaDB server did not start; the online tests will say so" >&2
    return 0
  fi
  while IFS= read -r line; do export "${line?}"; done <<<"$out"
  CLEANUP+=("bash tests/servers/mariadb-test-server.sh stop '$dir'")
}

start_servers() {
  start_mariadb
}

start_servers
set +e
ctest --preset "$preset" --no-tests=error "$@"
status=$?
set -e
exit $status
