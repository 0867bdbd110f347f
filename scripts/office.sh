#!/usr/bin/env bash
# The results office's MariaDB: a replica of every court's database.
#
#   scripts/office.sh start|stop|status
#   scripts/office.sh add-court N HOST PORT [--seed FILE]
#   scripts/office.sh remove-court N [--drop-data]
#
# Each court is one replication channel ("courtN") that follows the court's
# binary log by GTID; the court's `zovazi` lands in the schema `zovazi_courtN`
# here, so courts never collide. A channel reconnects by itself when its link
# returns and resumes where it stopped, after an office restart too.
#
# Everything lives in $ZAVO_OFFICE_DATADIR (default
# ~/.local/share/ZAVO/office); the server listens on 127.0.0.1 only, port
# $ZAVO_OFFICE_PORT (default 3307). There is no password on this server: the
# operating-system user who runs this script logs in through the socket, and
# nobody else can. The office program (zavo-office) connects the same way.
#
# add-court asks for the replication password the court's
# `scripts/db.sh replication-user` gave (or reads $ZAVO_REPL_PASSWORD).
# --seed FILE first loads what the court's `scripts/db.sh replication-seed`
# wrote, for a court whose database is older than its binary log.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
base="${ZAVO_OFFICE_DATADIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ZAVO/office}"
data="$base/data"
sock="$base/mysqld.sock"
pidfile="$base/mysqld.pid"
errlog="$base/error.log"
channels="$base/channels.cnf"
port="${ZAVO_OFFICE_PORT:-3307}"
label=office
# shellcheck source=scripts/mariadb-common.sh
source "$root/scripts/mariadb-common.sh"
osuser="$(id -un)"

client() {
    mariadb --no-defaults --protocol=socket --socket="$sock" -u"$osuser" "$@"
}

running() {
    server_pid >/dev/null || { echo "office: not running ($base)" >&2; return 3; }
}

court_number() {
    if ! [[ "${1:-}" =~ ^[0-9]{1,4}$ ]] || [ "$((10#$1))" -lt 1 ]; then
        echo "office: '${1:-}' is not a court number from 1 to 9999" >&2
        return 2
    fi
    echo "$((10#$1))"
}

start() {
    if server_pid >/dev/null; then
        echo "office: already running on port $port ($base)"
        return 0
    fi
    if port_answers; then
        echo "office: port $port is taken by a server this script did not start" >&2
        return 1
    fi
    mkdir -p "$base"
    chmod 700 "$base"
    if [ ! -d "$data/mysql" ]; then
        mkdir -p "$data"
        mariadb-install-db --no-defaults --datadir="$data" --auth-root-authentication-method=socket \
            --auth-root-socket-user="$osuser" --skip-test-db "${user_args[@]}" >"$base/install.log" 2>&1 || {
            echo "office: mariadb-install-db failed, see $base/install.log" >&2
            return 1
        }
    fi
    [ -f "$channels" ] || printf '[mariadbd]\n' >"$channels"
    # The channels' schema rewrites are options of the server (a rewrite set
    # at run time is forgotten at a restart, and the channel would then write
    # into `zovazi` itself): they live in channels.cnf, read first.
    # A channel that loses its court tries again every 2 s for ever; a link
    # that dies without a word is found by the missing heartbeats within 10 s.
    # On a restart the relay logs are dropped and fetched again from the GTID
    # position, which is kept in the same transactions as the rows.
    launch_server --defaults-file="$channels" --datadir="$data" --port="$port" --bind-address=127.0.0.1 \
        --socket="$sock" --pid-file="$pidfile" --log-error="$errlog" --skip-name-resolve \
        --server-id="${ZAVO_OFFICE_SERVER_ID:-10000}" --skip-log-bin --relay-log="$data/office-relay" \
        --relay-log-recovery --master-retry-count=0 --slave-net-timeout=10 --read-only \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_bin "${user_args[@]}" || return 1
    echo "office: running on 127.0.0.1:$port ($base), $(client -N -e "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE 'zovazi\\_court%'") courts"
}

# Asks the court, as the office will, which court it is: a laptop set to
# another court number, or a password that the court refuses, is said now
# rather than found later in the channel's error. A court that does not answer
# yet is added all the same: the channel keeps trying.
check_court() {
    local n="$1" host="$2" rport="$3" secret="$4" reply domain sid
    local escaped="${secret//\\/\\\\}"
    escaped="${escaped//\"/\\\"}"
    # The password through a private file descriptor, never a command line.
    if reply="$(mariadb --defaults-file=<(printf '[client]\npassword="%s"\n' "$escaped") --connect-timeout=5 \
        --protocol=tcp -h"$host" -P"$rport" -uzavo_repl -N -e "SELECT @@gtid_domain_id, @@server_id" 2>&1)"; then
        read -r domain sid <<<"$reply"
        if [ "$domain" != "$n" ] || [ "$sid" != "$n" ]; then
            echo "office: the server at $host:$rport is court $domain (server id $sid), not court $n: check the court number in its settings" >&2
            return 1
        fi
    elif grep -q "Access denied" <<<"$reply"; then
        echo "office: court $n refused the replication account: a wrong password, or the account was made for another address (ZAVO_REPL_FROM)" >&2
        return 1
    else
        echo "office: court $n at $host:$rport does not answer now; the office will keep trying ($(head -n 1 <<<"$reply"))" >&2
    fi
}

add_court() {
    local n host rport seed=""
    n="$(court_number "${1:-}")" || return 2
    host="${2:-}" rport="${3:-}"
    shift 3 || true
    if [ "${1:-}" = --seed ]; then
        seed="${2:-}"
        [ -f "$seed" ] || { echo "office: no such seed file: '$seed'" >&2; return 2; }
    elif [ -n "${1:-}" ]; then
        echo "usage: $0 add-court N HOST PORT [--seed FILE]" >&2
        return 2
    fi
    if ! [[ "$host" =~ ^[A-Za-z0-9._:-]+$ ]]; then
        echo "office: '$host' is not a host name or address" >&2
        return 2
    fi
    if ! [[ "$rport" =~ ^[0-9]{1,5}$ ]] || [ "$rport" -lt 1 ] || [ "$rport" -gt 65535 ]; then
        echo "office: '$rport' is not a port" >&2
        return 2
    fi
    running || return 3
    local conn="court$n" schema="zovazi_court$n"
    if [ -n "$(client -N -e "SHOW SLAVE '$conn' STATUS" 2>/dev/null)" ]; then
        echo "office: court $n is already replicated; remove-court $n first to change it" >&2
        return 1
    fi
    local secret="${ZAVO_REPL_PASSWORD:-}"
    if [ -z "$secret" ]; then
        if [ -t 0 ]; then
            read -rsp "Replication password of court $n: " secret
            echo
        else
            IFS= read -r secret || true
        fi
    fi
    [ -n "$secret" ] || { echo "office: no replication password given" >&2; return 2; }
    check_court "$n" "$host" "$rport" "$secret" || return 1

    client -e "CREATE DATABASE IF NOT EXISTS \`$schema\` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"
    if [ -n "$seed" ]; then
        local position
        position="$(sed -n "s/^-- SET GLOBAL gtid_slave_pos='\\(.*\\)';/\\1/p" "$seed" | head -n 1)"
        [ -n "$position" ] || { echo "office: $seed holds no GTID position" >&2; return 1; }
        client --database="$schema" <"$seed"
        # Where the seed stands, for this court's domain; the other courts'
        # positions stay as they are.
        local merged
        merged="$(client -N -e "SELECT @@gtid_slave_pos" | tr ',' '\n' | grep -v "^$n-" | grep . || true)"
        merged="$(printf '%s\n%s\n' "$merged" "$(printf '%s' "$position" | tr ',' '\n' | grep "^$n-")" | grep . | paste -sd,)"
        client -e "STOP ALL SLAVES; SET GLOBAL gtid_slave_pos = '$(sql_quote "$merged")'; START ALL SLAVES;"
    fi
    {
        printf '%s.replicate_rewrite_db=zovazi->%s\n' "$conn" "$schema"
        printf '%s.replicate_do_db=%s\n' "$conn" "$schema"
    } >>"$channels"
    # The password goes through the client's input, not its command line.
    client <<SQL
CHANGE MASTER '$conn' TO MASTER_HOST = '$(sql_quote "$host")', MASTER_PORT = $rport,
    MASTER_USER = 'zavo_repl', MASTER_PASSWORD = '$(sql_quote "$secret")',
    MASTER_USE_GTID = slave_pos, MASTER_CONNECT_RETRY = 2, MASTER_HEARTBEAT_PERIOD = 2;
SET GLOBAL $conn.replicate_rewrite_db = 'zovazi->$schema';
SET GLOBAL $conn.replicate_do_db = '$schema';
START SLAVE '$conn';
SQL
    echo "office: court $n ($host:$rport) replicates into $schema"
}

remove_court() {
    local n
    n="$(court_number "${1:-}")" || return 2
    running || return 3
    local conn="court$n"
    if [ -n "$(client -N -e "SHOW SLAVE '$conn' STATUS" 2>/dev/null)" ]; then
        client -e "STOP SLAVE '$conn'; RESET SLAVE '$conn' ALL;"
    fi
    sed -i "/^$conn\\./d" "$channels"
    if [ "${2:-}" = --drop-data ]; then
        client -e "DROP DATABASE IF EXISTS \`zovazi_court$n\`"
        # Added again later, the court starts from its first event.
        local kept
        kept="$(client -N -e "SELECT @@gtid_slave_pos" | tr ',' '\n' | grep -v "^$n-" | paste -sd, || true)"
        client -e "STOP ALL SLAVES; SET GLOBAL gtid_slave_pos = '$(sql_quote "$kept")'; START ALL SLAVES;"
        echo "office: court $n removed with its data"
    else
        echo "office: court $n no longer replicated; its data stays in zovazi_court$n"
    fi
}

# When the court last accepted a result, as the office holds it. The engine
# keeps no time of a channel's last event, and a relay log is written anew at
# every start of its channel.
last_result() {
    client -N -e "SELECT IFNULL(DATE_FORMAT(MAX(vistuplenie_finishedAt), '%Y-%m-%d %H:%i:%s'), '-')
                  FROM \`zovazi_court$1\`.vistuplenie" 2>/dev/null || echo "-"
}

status() {
    if ! pid="$(server_pid)"; then
        echo "office: not running ($base)"
        return 3
    fi
    echo "office: running (pid $pid) on 127.0.0.1:$port ($base)"
    local rows
    rows="$(client -e "SHOW ALL SLAVES STATUS\\G")"
    if [ -z "$rows" ]; then
        echo "no courts; add one with: $0 add-court N HOST PORT"
        return 0
    fi
    printf '%-8s %-22s %-10s %-8s %-19s %s\n' court source link behind "last result" "last error"
    printf '%s\n' "$rows" | awk -F': ' '
        function flush() {
            if (conn == "") return
            link = (io == "Yes" && sql == "Yes") ? "connected" : (io == "Connecting" ? "cut off" : "stopped")
            error = sqlerr != "" ? sqlerr : ioerr
            print conn "\t" host ":" port "\t" link "\t" (behind == "NULL" ? "-" : behind "s") "\t" error
        }
        /^\*+ [0-9]+\. row/ { flush(); conn = host = port = io = sql = behind = ioerr = sqlerr = "" }
        { key = $1; sub(/^ +/, "", key); value = substr($0, index($0, ": ") + 2) }
        key == "Connection_name" { conn = value }
        key == "Master_Host" { host = value }
        key == "Master_Port" { port = value }
        key == "Slave_IO_Running" { io = value }
        key == "Slave_SQL_Running" { sql = value }
        key == "Seconds_Behind_Master" { behind = value }
        key == "Last_IO_Error" { ioerr = value }
        key == "Last_SQL_Error" { sqlerr = value }
        END { flush() }' | while IFS=$'\t' read -r conn source link behind error; do
        printf '%-8s %-22s %-10s %-8s %-19s %s\n' "${conn#court}" "$source" "$link" "$behind" \
            "$(last_result "${conn#court}")" "${error:--}"
    done
}

case "${1:-}" in
start) start ;;
stop) stop_server ;;
status) status ;;
add-court)
    shift
    add_court "$@"
    ;;
remove-court)
    shift
    remove_court "$@"
    ;;
*)
    echo "usage: $0 start|stop|status|add-court N HOST PORT [--seed FILE]|remove-court N [--drop-data]" >&2
    exit 2
    ;;
esac
