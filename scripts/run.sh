#!/usr/bin/env bash
# Installs what is missing, builds, makes sure a database server answers, and
# opens the operator window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"
ZAVO_BUILD_DIR="$build" "$root/scripts/build.sh" zavo-server

settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/ZAVO/ZAVO.conf"
setting() {
    [ -f "$settings_file" ] || return 0
    sed -n "s/^$1=//p" "$settings_file" | head -n 1
}
host="${ZAVO_DB_HOST:-$(setting SETTINGS_DB_HOST)}"
host="${host:-localhost}"
port="${ZAVO_DB_PORT:-$(setting SETTINGS_DB_PORT)}"
port="${port:-3306}"

ping_tcp() {
    mariadb-admin --no-defaults --protocol=tcp -h "$1" -P "$port" ping >/dev/null 2>&1
}

if [ "$host" = localhost ] && mariadb-admin --no-defaults -h localhost ping >/dev/null 2>&1; then
    # The client library reads "localhost" as the system's Unix socket.
    echo "database: using the local server on its socket"
elif [ "$host" = localhost ] && ping_tcp 127.0.0.1; then
    echo "database: using the server at 127.0.0.1:$port"
    export ZAVO_DB_HOST=127.0.0.1
elif [ "$host" != localhost ] && ping_tcp "$host"; then
    echo "database: using the server at $host:$port"
else
    echo "database: none answers at $host:$port; starting a private one on 127.0.0.1:3306"
    ZAVO_DB_PORT=3306 "$root/scripts/db.sh" start
    echo "database: it keeps running after the window closes; stop it with scripts/db.sh stop"
    export ZAVO_DB_HOST=127.0.0.1
    export ZAVO_DB_PORT=3306
fi

exec "$build/zavo-server" "$@"
