#!/usr/bin/env bash
# Loads the school schema, the server functions and the demo data, in that
# order and in one transaction, into an empty database.
#   db/load.sh [--no-demo] <psql connection arguments...>
# e.g. db/load.sh "host=127.0.0.1 port=55432 dbname=lectern user=lectern_server"
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

demo=1
if [[ "${1:-}" == --no-demo ]]; then
    demo=0
    shift
fi

psql_bin=/usr/lib/postgresql/15/bin/psql
[[ -x "$psql_bin" ]] || psql_bin=psql

files=("$here"/schema/*.sql "$here"/functions/*.sql)
if ((demo)); then
    files+=("$here"/demo/*.sql)
fi
file_args=()
for f in "${files[@]}"; do
    file_args+=(-f "$f")
done

export PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
exec "$psql_bin" -X -q -v ON_ERROR_STOP=1 --single-transaction "${file_args[@]}" "$@"
