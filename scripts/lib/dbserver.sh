# A private MariaDB server for the tests and the demo: its own data directory,
# unix socket and loopback port, the general log on, the database and user
# bramwit_quillmark with a fresh password (its rights cover the databases
# named bramwit_quillmark*, so that tests can make scratch ones and an unknown
# name is reported as unknown), and the table smalltable.
# Sourced by scripts/test and scripts/demo: dbserver_start exports the settings
# below, dbserver_stop ends the server and removes its files.
# `dbserver_start --no-general-log` starts it as a production server runs,
# without the general query log (the benchmarks: the log costs the server
# time on every statement); FENWRIGHT_TEST_DB_GENERAL_LOG is then unset.
#
#   MYSQL_UNIX_PORT, MYSQL_TCP_PORT    the client library's defaults point here
#   FENWRIGHT_TEST_DB_SOCKET, FENWRIGHT_TEST_DB_PORT
#   FENWRIGHT_TEST_DB_NAME, FENWRIGHT_TEST_DB_USER, FENWRIGHT_TEST_DB_PASSWORD
#   FENWRIGHT_TEST_DB_GENERAL_LOG      the server's general query log
#   FENWRIGHT_TEST_DB_ADMIN            an administrator's client command line
#   FENWRIGHT_TEST_DB_DIR              the server's files
#   FENWRIGHT_TEST_DB_PAM_USER         an account identified via PAM (see
#                                      dbserver_pam_account)
#
# FENWRIGHT_TEST_DB_SIGNIN, when set to ed25519 before dbserver_start, makes
# the user's accounts sign in with MariaDB's ed25519 method (the server's
# auth_ed25519 plugin) instead of the server's default.

# A loopback port nobody listens on.
dbserver_freeport() {
  if command -v python3 >/dev/null 2>&1; then
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
    return
  fi
  local port i
  for i in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  return 1
}

# Starts the server in the background as DBSERVER_PID, with fresh logs.
dbserver_launch() {
  local dir=$1 sock=$2 port=$3
  shift 3
  rm -f "$dir/error.log" "$dir/general.log"
  local logargs=(--general-log=1 --general-log-file="$dir/general.log")
  [ "$DBSERVER_GENERAL_LOG" = 1 ] || logargs=(--general-log=0)
  mariadbd --no-defaults "$@" --datadir="$dir/data" --socket="$sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" \
    --log-error="$dir/error.log" "${logargs[@]}" \
    --skip-name-resolve --innodb-buffer-pool-size=32M --max-connections=500 \
    >"$dir/stdout.log" 2>&1 &
  DBSERVER_PID=$!
}

dbserver_start() {
  local dir port sock pw osuser i
  DBSERVER_GENERAL_LOG=1
  [ "${1:-}" = --no-general-log ] && DBSERVER_GENERAL_LOG=0
  dir=$(mktemp -d "${TMPDIR:-/tmp}/fenwright-db.XXXXXX") || return 1
  DBSERVER_DIR=$dir
  sock=$dir/mysqld.sock
  port=$(dbserver_freeport) || { dbserver_stop; return 1; }
  # A password made for this run only; nothing of it is kept.
  pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  osuser=$(id -un)

  local userargs=()
  [ "$(id -u)" -eq 0 ] && userargs=(--user=root)
  # A temporary folder of its own: a server that starts removes the temporary
  # tables it finds there, including those of another server that is
  # installing its system tables at the same moment.
  mkdir "$dir/tmp"
  local tmpargs=(--tmpdir="$dir/tmp")

  if ! mariadb-install-db --no-defaults --datadir="$dir/data" "${userargs[@]}" "${tmpargs[@]}" \
      --auth-root-authentication-method=socket --auth-root-socket-user="$osuser" \
      --skip-test-db >"$dir/install.log" 2>&1; then
    echo "dbserver: mariadb-install-db failed; see $dir/install.log" >&2
    cat "$dir/install.log" >&2
    dbserver_stop
    return 1
  fi

  # The port was free when it was picked, but any client's outgoing
  # connection may take it before the server binds it: then another one.
  local admin=(mariadb --no-defaults --socket="$sock" --user=root) attempt
  for attempt in 1 2 3 4 5; do
    dbserver_launch "$dir" "$sock" "$port" "${userargs[@]}" "${tmpargs[@]}"
    for i in $(seq 300); do
      "${admin[@]}" -e 'select 1' >/dev/null 2>&1 && break 2
      kill -0 "$DBSERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$DBSERVER_PID" 2>/dev/null; then break; fi
    wait "$DBSERVER_PID" 2>/dev/null || true
    DBSERVER_PID=
    if [ "$attempt" -lt 5 ] && grep -q 'Bind on TCP/IP port' "$dir/error.log"; then
      port=$(dbserver_freeport) || { dbserver_stop; return 1; }
      continue
    fi
    echo "dbserver: mariadbd ended while starting" >&2
    cat "$dir/error.log" >&2
    dbserver_stop
    return 1
  done
  if ! "${admin[@]}" -e 'select 1' >/dev/null 2>&1; then
    echo "dbserver: mariadbd did not answer" >&2
    dbserver_stop
    return 1
  fi

  local identified="IDENTIFIED BY '$pw'" plugin=
  case "${FENWRIGHT_TEST_DB_SIGNIN:-}" in
    '') ;;
    ed25519)
      plugin="INSTALL SONAME 'auth_ed25519';"
      identified="IDENTIFIED VIA ed25519 USING PASSWORD('$pw')"
      ;;
    *)
      echo "dbserver: unknown sign-in method '$FENWRIGHT_TEST_DB_SIGNIN'" >&2
      dbserver_stop
      return 1
      ;;
  esac
  if ! "${admin[@]}" <<SQL; then
$plugin
CREATE DATABASE bramwit_quillmark;
CREATE USER 'bramwit_quillmark'@'localhost' $identified;
CREATE USER 'bramwit_quillmark'@'127.0.0.1' $identified;
GRANT ALL ON \`bramwit\\_quillmark%\`.* TO 'bramwit_quillmark'@'localhost';
GRANT ALL ON \`bramwit\\_quillmark%\`.* TO 'bramwit_quillmark'@'127.0.0.1';
CREATE TABLE bramwit_quillmark.smalltable (intcol int PRIMARY KEY, txtcol text);
INSERT INTO bramwit_quillmark.smalltable VALUES (1, 'one'), (2, NULL), (3, ''), (4, 'four');
SQL
    echo "dbserver: setting up the test database failed" >&2
    dbserver_stop
    return 1
  fi

  dbserver_pam_account "${admin[@]}" || { dbserver_stop; return 1; }

  export MYSQL_UNIX_PORT=$sock MYSQL_TCP_PORT=$port
  export FENWRIGHT_TEST_DB_SOCKET=$sock FENWRIGHT_TEST_DB_PORT=$port
  export FENWRIGHT_TEST_DB_NAME=bramwit_quillmark FENWRIGHT_TEST_DB_USER=bramwit_quillmark
  export FENWRIGHT_TEST_DB_PASSWORD=$pw
  if [ "$DBSERVER_GENERAL_LOG" = 1 ]; then
    export FENWRIGHT_TEST_DB_GENERAL_LOG=$dir/general.log
  else
    unset FENWRIGHT_TEST_DB_GENERAL_LOG
  fi
  export FENWRIGHT_TEST_DB_ADMIN="mariadb --no-defaults --socket=$sock --user=root"
  export FENWRIGHT_TEST_DB_DIR=$dir
}

# An account identified via PAM (the server's auth_pam plugin), over the socket
# and over TCP, with the rights of the test user. Its PAM service has no file
# of its own, so PAM's default policy (Debian: "other", the system's users)
# decides; the server asks the client for the password with the dialog method.
dbserver_pam_account() {
  if ! "$@" <<'SQL'; then
INSTALL SONAME 'auth_pam';
CREATE USER 'fenwright_pam'@'localhost' IDENTIFIED VIA pam USING 'fenwright-test';
CREATE USER 'fenwright_pam'@'127.0.0.1' IDENTIFIED VIA pam USING 'fenwright-test';
GRANT ALL ON `bramwit\_quillmark%`.* TO 'fenwright_pam'@'localhost';
GRANT ALL ON `bramwit\_quillmark%`.* TO 'fenwright_pam'@'127.0.0.1';
SQL
    echo "dbserver: setting up the PAM account failed" >&2
    return 1
  fi
  export FENWRIGHT_TEST_DB_PAM_USER=fenwright_pam
}

dbserver_stop() {
  if [ -n "${DBSERVER_PID:-}" ]; then
    kill "$DBSERVER_PID" 2>/dev/null || true
    local i
    for i in $(seq 100); do
      kill -0 "$DBSERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$DBSERVER_PID" 2>/dev/null || true
    wait "$DBSERVER_PID" 2>/dev/null || true
    DBSERVER_PID=
  fi
  if [ -n "${DBSERVER_DIR:-}" ]; then
    rm -rf "$DBSERVER_DIR"
    DBSERVER_DIR=
  fi
  unset MYSQL_UNIX_PORT MYSQL_TCP_PORT FENWRIGHT_TEST_DB_SOCKET FENWRIGHT_TEST_DB_PORT \
    FENWRIGHT_TEST_DB_NAME FENWRIGHT_TEST_DB_USER FENWRIGHT_TEST_DB_PASSWORD \
    FENWRIGHT_TEST_DB_GENERAL_LOG FENWRIGHT_TEST_DB_ADMIN FENWRIGHT_TEST_DB_DIR \
    FENWRIGHT_TEST_DB_PAM_USER
}
