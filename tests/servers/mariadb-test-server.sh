#!/usr/bin/env bash
# A private MariaDB server on loopback for the online tests.
#   mariadb-test-server.sh start DIR   start one in DIR (or reuse the one running
#                                      there) and print its settings as
#                                      KEY=VALUE lines for the environment
#   mariadb-test-server.sh stop DIR    stop it
# The data folder is DIR/data; databases ruvo_price and ruvo_files, a latin1
# database ruvo_latin1 and the account ruvo / ruvo-test are made on the first
# start. The server offers TLS with a certificate for 127.0.0.1 and localhost
# that only DIR/tls/ca.pem vouches for, made here with openssl when missing.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"
user=ruvo
password=ruvo-test

PATH="$PATH:/usr/sbin:/usr/local/sbin"

running() {
  [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null \
    && mariadb-admin --no-defaults -S "$sock" -uroot ping >/dev/null 2>&1
}

print_env() {
  echo "RUVO_TEST_MARIADB_HOST=127.0.0.1"
  echo "RUVO_TEST_MARIADB_PORT=$(cat "$dir/port")"
  echo "RUVO_TEST_MARIADB_USER=$user"
  echo "RUVO_TEST_MARIADB_PASSWORD=$password"
  if [ -s "$dir/tls/ca.pem" ]; then
    echo "RUVO_TEST_MARIADB_CA=$dir/tls/ca.pem"
  fi
}

setup_sql() {
  mariadb --no-defaults -S "$sock" -uroot <<SQL
CREATE DATABASE IF NOT EXISTS ruvo_price CHARACTER SET utf8mb4;
CREATE DATABASE IF NOT EXISTS ruvo_files CHARACTER SET utf8mb4;
CREATE DATABASE IF NOT EXISTS ruvo_latin1 CHARACTER SET latin1;
CREATE USER IF NOT EXISTS '$user'@'%' IDENTIFIED BY '$password';
CREATE USER IF NOT EXISTS '$user'@'localhost' IDENTIFIED BY '$password';
GRANT ALL ON ruvo_price.* TO '$user'@'%';
GRANT ALL ON ruvo_files.* TO '$user'@'%';
GRANT ALL ON ruvo_price.* TO '$user'@'localhost';
GRANT ALL ON ruvo_files.* TO '$user'@'localhost';
GRANT ALL ON ruvo_latin1.* TO '$user'@'%';
GRANT ALL ON ruvo_latin1.* TO '$user'@'localhost';
SQL
}

make_tls() {
  local tls="$dir/tls"
  if [ -s "$tls/server.pem" ] && [ -s "$tls/server.key" ] && [ -s "$tls/ca.pem" ]; then
    return 0
  fi
  rm -rf "$tls"
  mkdir -p "$tls"
  (
    cd "$tls"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
      -subj "/CN=Ruvo test MariaDB CA" -keyout ca.key -out ca.pem
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -subj "/CN=127.0.0.1" -keyout server.key -out server.csr
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >ext.cnf
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
      -extfile ext.cnf -out server.pem
  ) >"$dir/tls.log" 2>&1 || {
    echo "mariadb-test-server: openssl could not make the TLS files, see $dir/tls.log" >&2
    exit 1
  }
}

case "$cmd" in
start)
  # Test programs started together must not start two servers in one folder.
  exec 9>"$dir/lock"
  flock 9
  if running; then
    # One started by an older copy of this script lacks the newer databases.
    setup_sql
    print_env
    exit 0
  fi
  for tool in mariadbd mariadb-install-db mariadb-admin mariadb openssl; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "mariadb-test-server: $tool is not installed (mariadb-server, mariadb-client)" >&2
      exit 1
    fi
  done
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    as_user=(--user=root)
  fi
  if [ ! -d "$dir/data/mysql" ]; then
    rm -rf "$dir/data"
    mariadb-install-db --no-defaults "${as_user[@]}" --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
      echo "mariadb-test-server: mariadb-install-db failed, see $dir/install.log" >&2
      exit 1
    }
  fi
  make_tls
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  echo "$port" >"$dir/port"
  rm -f "$sock" "$pidfile"
  # setsid: the server outlives the shell that started it and its job control.
  setsid mariadbd --no-defaults "${as_user[@]}" --datadir="$dir/data" --socket="$sock" \
    --pid-file="$pidfile" --port="$port" --bind-address=127.0.0.1 --skip-networking=0 \
    --max-allowed-packet=64M --innodb-buffer-pool-size=32M --skip-log-bin \
    --ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server.pem" --ssl-key="$dir/tls/server.key" \
    --log-error="$dir/error.log" </dev/null >/dev/null 2>&1 9>&- &
  for _ in $(seq 1 300); do
    if running; then break; fi
    sleep 0.1
  done
  if ! running; then
    echo "mariadb-test-server: the server did not start, see $dir/error.log" >&2
    tail -n 20 "$dir/error.log" >&2 || true
    exit 1
  fi
  setup_sql
  print_env
  ;;
stop)
  if running; then
    mariadb-admin --no-defaults -S "$sock" -uroot shutdown >/dev/null 2>&1 || true
  fi
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$pidfile"
  fi
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
