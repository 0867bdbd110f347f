#!/usr/bin/env bash
# A private MariaDB instance for the court server.
#
#   scripts/db.sh start|stop|status|schema|pause|resume
#   scripts/db.sh restore FILE [--replace]
#
# restore brings a day's archive copy (written by the program's «Архив дня»)
# back into this instance: the copy must match the SHA-256 beside it
# (FILE.sha256), and a database that already holds performances is only
# replaced with --replace.
#
# It keeps everything in its own folder ($ZAVO_DB_DATADIR, default
# ~/.local/share/ZAVO/mariadb): data, socket, pid file and error log. It listens
# on 127.0.0.1 only, on $ZAVO_DB_PORT (default 3306). The root password is the
# program's connection password ($ZAVO_DB_PASSWORD, else the settings store,
# else the built-in default). It only ever stops a server that it started from
# this folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
base="${ZAVO_DB_DATADIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ZAVO/mariadb}"
data="$base/data"
sock="$base/mysqld.sock"
pidfile="$base/mysqld.pid"
errlog="$base/error.log"
port="${ZAVO_DB_PORT:-3306}"

settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/ZAVO/ZAVO.conf"
setting() {
    [ -f "$settings_file" ] || return 0
    sed -n "s/^$1=//p" "$settings_file" | head -n 1
}
password="${ZAVO_DB_PASSWORD:-$(setting SETTINGS_DB_PASSWORD)}"
password="${password:-kqzt}"

user_args=()
if [ "$(id -u)" -eq 0 ]; then
    user_args=(--user=root)
fi

server_pid() {
    [ -f "$pidfile" ] || return 1
    local pid
    pid="$(cat "$pidfile" 2>/dev/null || true)"
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
    # Only a server started on our own data folder counts as ours.
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "--datadir=$data" || return 1
    echo "$pid"
}

port_answers() {
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}

client() {
    MYSQL_PWD="$password" mariadb --no-defaults --protocol=socket --socket="$sock" -uroot "$@"
}

sql_quote() {
    printf "%s" "$1" | sed -e "s/\\\\/\\\\\\\\/g" -e "s/'/''/g"
}

apply_schema() {
    client <"$root/db/schema.sql"
}

start() {
    if server_pid >/dev/null; then
        echo "database: already running on port $port ($base)"
        return 0
    fi
    if port_answers; then
        echo "database: port $port is taken by a server this script did not start" >&2
        return 1
    fi
    mkdir -p "$base"
    local fresh=0
    if [ ! -d "$data/mysql" ]; then
        fresh=1
        mkdir -p "$data"
        mariadb-install-db --no-defaults --datadir="$data" --auth-root-authentication-method=normal \
            --skip-test-db "${user_args[@]}" >"$base/install.log" 2>&1 || {
            echo "database: mariadb-install-db failed, see $base/install.log" >&2
            return 1
        }
    fi
    local extra=()
    if [ "${ZAVO_DB_FAST:-0}" = 1 ]; then
        # Throw-away instances trade durability for speed.
        extra=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0
            --innodb-buffer-pool-size=64M)
    fi
    rm -f "$sock"
    setsid mariadbd --no-defaults --datadir="$data" --port="$port" --bind-address=127.0.0.1 \
        --socket="$sock" --pid-file="$pidfile" --log-error="$errlog" --skip-name-resolve \
        --skip-log-bin --character-set-server=utf8mb4 --collation-server=utf8mb4_bin \
        "${user_args[@]}" "${extra[@]}" </dev/null >/dev/null 2>&1 &
    local launched=$!
    for _ in $(seq 1 600); do
        if mariadb-admin --no-defaults --protocol=socket --socket="$sock" -uroot ping >/dev/null 2>&1 \
            && server_pid >/dev/null; then
            break
        fi
        if ! kill -0 "$launched" 2>/dev/null; then
            echo "database: the server did not start; last lines of $errlog:" >&2
            tail -n 20 "$errlog" >&2 || true
            return 1
        fi
        sleep 0.1
    done
    if ! server_pid >/dev/null; then
        echo "database: no answer after 60 s, see $errlog" >&2
        return 1
    fi
    if [ "$fresh" = 1 ]; then
        local pw
        pw="$(sql_quote "$password")"
        MYSQL_PWD="" mariadb --no-defaults --protocol=socket --socket="$sock" -uroot <<SQL
ALTER USER 'root'@'localhost' IDENTIFIED BY '$pw';
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
CREATE USER IF NOT EXISTS 'root'@'::1';
ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '$pw';
ALTER USER 'root'@'::1' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'root'@'::1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
    fi
    apply_schema
    echo "database: running on 127.0.0.1:$port ($base)"
}

stop() {
    local pid
    if ! pid="$(server_pid)"; then
        echo "database: not running ($base)"
        return 0
    fi
    kill -TERM "$pid"
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || { echo "database: stopped"; return 0; }
        sleep 0.1
    done
    echo "database: server $pid did not stop within 60 s" >&2
    return 1
}

restore() {
    local file="${1:-}" replace="${2:-}"
    if [ -z "$file" ] || { [ -n "$replace" ] && [ "$replace" != --replace ]; }; then
        echo "usage: $0 restore FILE [--replace]" >&2
        return 2
    fi
    [ -f "$file" ] || { echo "database: no such file: $file" >&2; return 1; }
    if [ ! -f "$file.sha256" ]; then
        echo "database: no checksum beside the copy ($file.sha256): not restored" >&2
        return 1
    fi
    local expected actual
    expected="$(awk 'NR == 1 { print $1 }' "$file.sha256")"
    actual="$(sha256sum "$file" | awk '{ print $1 }')"
    if [ -z "$expected" ] || [ "$expected" != "$actual" ]; then
        echo "database: $file does not match its checksum: not restored" >&2
        return 1
    fi
    if ! head -c 4096 "$file" | grep -q "CREATE DATABASE.*\`zovazi\`"; then
        echo "database: $file is not a copy of the court's database: not restored" >&2
        return 1
    fi
    server_pid >/dev/null || start >/dev/null
    local held
    held="$(client -N -e "SELECT COUNT(*) FROM zovazi.vistuplenie" 2>/dev/null || echo 0)"
    if [ "${held:-0}" != 0 ] && [ "$replace" != --replace ]; then
        echo "database: this server already holds $held performances; add --replace to overwrite them" >&2
        return 1
    fi
    client <"$file"
    # A copy from an older program gets today's tables and columns.
    apply_schema
    echo "database: restored $file ($(client -N -e "SELECT COUNT(*) FROM zovazi.vistuplenie") performances)"
}

case "${1:-}" in
start) start ;;
restore)
    shift
    restore "$@"
    ;;
stop) stop ;;
status)
    if pid="$(server_pid)"; then
        echo "database: running (pid $pid) on 127.0.0.1:$port ($base)"
    else
        echo "database: not running ($base)"
        exit 3
    fi
    ;;
schema) apply_schema ;;
pause | resume)
    # For rehearsing a database that hangs: the server stops answering
    # without closing its connections.
    pid="$(server_pid)" || { echo "database: not running ($base)" >&2; exit 3; }
    kill "-$([ "$1" = pause ] && echo STOP || echo CONT)" "$pid"
    ;;
*)
    echo "usage: $0 start|stop|status|schema|pause|resume|restore FILE [--replace]" >&2
    exit 2
    ;;
esac
