#!/usr/bin/env bash
# A private MariaDB instance for the court server.
#
#   scripts/db.sh start|stop|status|schema|pause|resume
#   scripts/db.sh restore FILE [--replace]
#   scripts/db.sh replication-user
#   scripts/db.sh replication-seed FILE
#
# restore brings a day's archive copy (written by the program's «Архив дня»)
# back into this instance: the copy must match the SHA-256 beside it
# (FILE.sha256), and a database that already holds performances is only
# replaced with --replace.
#
# It keeps everything in its own folder ($ZAVO_DB_DATADIR, default
# ~/.local/share/ZAVO/mariadb): data, binary log, socket, pid file and error
# log. It listens on $ZAVO_DB_PORT (default 3306) on 127.0.0.1 and at the
# address of the setting SETTING_DB_LISTEN ($ZAVO_DB_LISTEN overrides it;
# default none: this machine only). The root password is the program's connection password
# ($ZAVO_DB_PASSWORD, else the settings store, else the built-in default); root
# may only log in from this machine. It only ever stops a server that it
# started from this folder.
#
# The binary log is what the results office replicates: every change, with a
# server id and a GTID domain equal to the court number (SETTINGS_KORT, or
# $ZAVO_COURT). ZAVO_DB_BINLOG=0 starts without it.
#
# replication-user creates (or gives a new password to) the account the office
# replicates through: "zavo_repl", with the replication privilege only, from
# the hosts in $ZAVO_REPL_FROM (default any). Its password is
# $ZAVO_REPL_PASSWORD, or a new random one shown once; it is not stored here.
# replication-seed writes the court's database and its GTID position to FILE,
# for an office that joins a court whose database is older than its binary log.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
base="${ZAVO_DB_DATADIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ZAVO/mariadb}"
data="$base/data"
sock="$base/mysqld.sock"
pidfile="$base/mysqld.pid"
errlog="$base/error.log"
port="${ZAVO_DB_PORT:-3306}"
label=database
# shellcheck source=scripts/mariadb-common.sh
source "$root/scripts/mariadb-common.sh"

password="${ZAVO_DB_PASSWORD:-$(setting SETTINGS_DB_PASSWORD)}"
password="${password:-kqzt}"
court="${ZAVO_COURT:-$(setting SETTINGS_KORT)}"
court="${court:-1}"
listen="${ZAVO_DB_LISTEN:-$(setting SETTING_DB_LISTEN)}"
listen="${listen:-127.0.0.1}"
repl_user=zavo_repl

client() {
    MYSQL_PWD="$password" mariadb --no-defaults --protocol=socket --socket="$sock" -uroot "$@"
}

apply_schema() {
    client <"$root/store/schema.sql"
}

valid_settings() {
    if ! [[ "$court" =~ ^[0-9]{1,4}$ ]] || [ "$((10#$court))" -lt 1 ]; then
        echo "database: the court number '$court' is not a number from 1 to 9999" >&2
        return 1
    fi
    court=$((10#$court))
    if ! [[ "$listen" =~ ^[0-9A-Fa-f.:]+$ ]]; then
        echo "database: the listening address '$listen' is not an IP address" >&2
        return 1
    fi
}

start() {
    valid_settings
    if server_pid >/dev/null; then
        echo "database: already running on port $port ($base)"
        return 0
    fi
    if port_answers || port_answers "$listen"; then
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
    local binlog=(--skip-log-bin)
    if [ "${ZAVO_DB_BINLOG:-1}" != 0 ]; then
        # Row events name the table they change, so the office can put each
        # court's rows in a schema of its own. Every commit reaches the log's
        # disk before it is acknowledged: a court that loses power must not
        # hold results its log (and so the office) never had. A fortnight of
        # log lets an office that was cut off for days still catch up.
        binlog=(--log-bin="$data/court-bin" --server-id="$court" --gtid-domain-id="$court"
            --binlog-format=ROW --sync-binlog=1 --binlog-expire-logs-seconds=1209600)
    fi
    local extra=()
    if [ "${ZAVO_DB_FAST:-0}" = 1 ]; then
        # Throw-away instances trade durability for speed.
        extra=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0
            --innodb-buffer-pool-size=64M)
    fi
    # The program on this laptop connects over loopback: the venue's address
    # comes in addition, never instead.
    local bind=127.0.0.1
    case "$listen" in
    127.0.0.1) ;;
    0.0.0.0 | ::) bind="$listen" ;;
    *) bind="127.0.0.1,$listen" ;;
    esac
    launch_server --no-defaults --datadir="$data" --port="$port" --bind-address="$bind" \
        --socket="$sock" --pid-file="$pidfile" --log-error="$errlog" --skip-name-resolve \
        "${binlog[@]}" --character-set-server=utf8mb4 --collation-server=utf8mb4_bin \
        "${user_args[@]}" "${extra[@]}" || return 1
    if [ "$fresh" = 1 ]; then
        local pw
        pw="$(sql_quote "$password")"
        # Accounts are this server's own: kept out of the binary log, so they
        # never reach the office.
        MYSQL_PWD="" mariadb --no-defaults --protocol=socket --socket="$sock" -uroot <<SQL
SET SESSION sql_log_bin = 0;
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
    echo "database: running on $listen:$port ($base)$(binlog_text)"
}

binlog_text() {
    if [ "$(client -N -e "SELECT @@log_bin" 2>/dev/null)" = 1 ]; then
        echo ", court $court, binary log on (GTID $(client -N -e "SELECT @@gtid_binlog_pos"))"
    else
        echo ", binary log off"
    fi
}

replication_user() {
    server_pid >/dev/null || { echo "database: not running ($base)" >&2; return 3; }
    local from="${ZAVO_REPL_FROM:-%}" secret="${ZAVO_REPL_PASSWORD:-}" shown=0
    if ! [[ "$from" =~ ^[A-Za-z0-9.:%_-]+$ ]]; then
        echo "database: '$from' is not a host or address pattern" >&2
        return 2
    fi
    if [ -z "$secret" ]; then
        secret="$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')"
        shown=1
    fi
    # Through the client's input, never its command line: the password does
    # not appear in the process list, and the statement is not logged.
    client <<SQL
SET SESSION sql_log_bin = 0;
CREATE USER IF NOT EXISTS '$repl_user'@'$(sql_quote "$from")' IDENTIFIED BY '$(sql_quote "$secret")';
ALTER USER '$repl_user'@'$(sql_quote "$from")' IDENTIFIED BY '$(sql_quote "$secret")';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM '$repl_user'@'$(sql_quote "$from")';
GRANT REPLICATION SLAVE ON *.* TO '$repl_user'@'$(sql_quote "$from")';
SQL
    echo "database: account $repl_user@$from may replicate court $court (port $port, address $listen)"
    if [ "$shown" = 1 ]; then
        echo "database: its password, shown this once and kept nowhere here: $secret"
    fi
}

replication_seed() {
    local file="${1:-}"
    [ -n "$file" ] || { echo "usage: $0 replication-seed FILE" >&2; return 2; }
    server_pid >/dev/null || { echo "database: not running ($base)" >&2; return 3; }
    # One consistent read of the court's tables with the GTID position it
    # stands at; no database name in it, so the office loads it into the
    # court's own schema.
    (umask 077 && MYSQL_PWD="$password" mariadb-dump --no-defaults --protocol=socket --socket="$sock" -uroot \
        --single-transaction --gtid --master-data=2 --skip-lock-tables --routines zovazi >"$file")
    echo "database: court $court at GTID $(sed -n "s/^-- SET GLOBAL gtid_slave_pos='\(.*\)';/\1/p" "$file" | head -n 1) written to $file"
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
stop) stop_server ;;
status)
    valid_settings
    if pid="$(server_pid)"; then
        echo "database: running (pid $pid) on $listen:$port ($base)$(binlog_text)"
    else
        echo "database: not running ($base)"
        exit 3
    fi
    ;;
schema) apply_schema ;;
replication-user) replication_user ;;
replication-seed) replication_seed "${2:-}" ;;
pause | resume)
    # For rehearsing a database that hangs: the server stops answering
    # without closing its connections.
    pid="$(server_pid)" || { echo "database: not running ($base)" >&2; exit 3; }
    kill "-$([ "$1" = pause ] && echo STOP || echo CONT)" "$pid"
    ;;
*)
    echo "usage: $0 start|stop|status|schema|pause|resume|restore FILE [--replace]|replication-user|replication-seed FILE" >&2
    exit 2
    ;;
esac
