# Shared by the scripts: where the sources and the builds live, and the compiler cache.
# shellcheck shell=bash
LECTERN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export LECTERN_ROOT
# A fresh clone in another folder reuses the cache: paths are taken relative to the clone.
export CCACHE_BASEDIR="$LECTERN_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/lectern-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
