# Shared by the scripts: where the sources and the builds live, and the compiler cache.
# shellcheck shell=bash
LECTERN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export LECTERN_ROOT
# A fresh clone in another folder reuses the cache: paths are taken relative to the clone.
export CCACHE_BASEDIR="$LECTERN_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/lectern-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# The private PostgreSQL cluster of this checkout lies outside the checkout, where the
# cluster's owner can reach it however the checkout's folders are protected: as root
# (the cluster then belongs to the postgres account) in postgres's home,
# /var/lib/postgresql/lectern-<id>, else in ~/.local/state/lectern/pg-<id>; <id> is made
# from the checkout's path, so that every checkout has a cluster of its own.
# LECTERN_PG_ROOT overrides the folder.
lectern_pg_root() {
    if [[ -n "${LECTERN_PG_ROOT:-}" ]]; then
        echo "$LECTERN_PG_ROOT"
        return
    fi
    local id home
    id="$(cd "$LECTERN_ROOT" && pwd -P | sha256sum | cut -c1-12)"
    if [[ "$(id -u)" == 0 ]]; then
        home="$(getent passwd postgres | cut -d: -f6)"
        if [[ -z "$home" ]]; then
            echo "no postgres account: PostgreSQL is not installed (scripts/install-deps)" >&2
            return 1
        fi
        echo "$home/lectern-$id"
    else
        echo "${XDG_STATE_HOME:-$HOME/.local/state}/lectern/pg-$id"
    fi
}
