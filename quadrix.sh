#!/usr/bin/env bash
# Set-up, demo and tests in one command each, on a Debian machine. See `./quadrix.sh --help`.
set -euo pipefail

root=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
package_list=$root/packages.txt

usage() {
  cat <<EOF
Usage: ./quadrix.sh COMMAND

Commands:
  demo    install the missing Debian packages, configure and build (the default preset,
          build/default), and bend examples/artwork/logo.svg into warped.svg and warped.png
          at the top of the source tree
  test    install the missing Debian packages, then configure, build and run every test,
          quadrix-warp's included (cmake --workflow --preset default)
  setup   only install the missing Debian packages
  help    show this text (also -h, --help)

The packages are listed in packages.txt. As root the missing ones are installed with
apt-get; as another user the command prints the one \`sudo apt-get install -y ...\` line to
run and exits with status 1, before anything is built.

Environment:
  QUADRIX_PRETEND_MISSING="PKG ..."   treat these packages as not installed, to try the
                                      set-up path on a machine that has them
EOF
}

# The package names of packages.txt, without comments, one a line.
list_packages() {
  sed -e 's/#.*//' "$package_list" | tr -s ' \t' '\n' | sed -e '/^$/d'
}

installed() {
  local p=$1 pretend
  for pretend in ${QUADRIX_PRETEND_MISSING:-}; do
    [ "$pretend" = "$p" ] && return 1
  done
  # "installed" only: a removed package whose configuration files are left is not.
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] && return 0
  # npm also comes inside other builds of Node.js (NodeSource's nodejs package ships it, and
  # conflicts with Debian's npm): a working npm command counts as installed.
  [ "$p" = npm ] && command -v npm >/dev/null 2>&1
}

setup() {
  if [ ! -r "$package_list" ]; then
    echo "quadrix.sh: cannot read $package_list" >&2
    exit 1
  fi
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "quadrix.sh: not a Debian system (no dpkg-query); install the equivalents of" \
         "packages.txt yourself" >&2
    return 0
  fi
  local missing=() p
  while read -r p; do
    installed "$p" || missing+=("$p")
  done < <(list_packages)
  [ ${#missing[@]} -eq 0 ] && return 0

  if [ "$(id -u)" -ne 0 ]; then
    echo "quadrix.sh: Debian packages are missing; install them, then run this command again:" >&2
    echo "sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
  echo "quadrix.sh: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Wait for another apt or dpkg run to finish instead of failing on its lock.
  local apt=(apt-get -q -o DPkg::Lock::Timeout=600)
  if ! "${apt[@]}" update </dev/null; then
    echo "quadrix.sh: apt-get update failed; trying the install with the package lists at hand" >&2
  fi
  if ! "${apt[@]}" install -y "${missing[@]}" </dev/null; then
    echo "quadrix.sh: apt-get install failed; the missing packages are: ${missing[*]}" >&2
    exit 1
  fi
}

if [ $# -ne 1 ]; then
  usage >&2
  exit 2
fi
cd "$root"
case $1 in
  demo)
    setup
    cmake --preset default
    cmake --build --preset default --target demo
    ;;
  test)
    setup
    cmake --workflow --preset default
    ;;
  setup)
    setup
    ;;
  help | -h | --help)
    usage
    ;;
  *)
    echo "quadrix.sh: unknown command '$1'" >&2
    usage >&2
    exit 2
    ;;
esac
