# Sourced by db.sh and office.sh: a private MariaDB server kept in one folder.
# The sourcing script sets label, data, sock, pidfile, errlog and port.

settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/ZAVO/ZAVO.conf"
setting() {
    [ -f "$settings_file" ] || return 0
    sed -n "s/^$1=//p" "$settings_file" | head -n 1
}

sql_quote() {
    printf "%s" "$1" | sed -e "s/\\\\/\\\\\\\\/g" -e "s/'/''/g"
}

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
    (exec 3<>"/dev/tcp/${1:-127.0.0.1}/$port") 2>/dev/null
}

# Starts mariadbd with these arguments (after --defaults-file or --no-defaults,
# which come first) and waits until it answers on its socket.
launch_server() {
    rm -f "$sock"
    setsid mariadbd "$@" </dev/null >/dev/null 2>&1 &
    local launched=$!
    for _ in $(seq 1 600); do
        if mariadb-admin --no-defaults --protocol=socket --socket="$sock" -uroot ping >/dev/null 2>&1 \
            && server_pid >/dev/null; then
            return 0
        fi
        if ! kill -0 "$launched" 2>/dev/null; then
            echo "$label: the server did not start; last lines of $errlog:" >&2
            tail -n 20 "$errlog" >&2 || true
            return 1
        fi
        sleep 0.1
    done
    echo "$label: no answer after 60 s, see $errlog" >&2
    return 1
}

stop_server() {
    local pid
    if ! pid="$(server_pid)"; then
        echo "$label: not running ($base)"
        return 0
    fi
    kill -TERM "$pid"
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || { echo "$label: stopped"; return 0; }
        sleep 0.1
    done
    echo "$label: server $pid did not stop within 60 s" >&2
    return 1
}
