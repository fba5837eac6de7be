#!/usr/bin/env bash
# Installs what the two builds need on a Debian machine: the i686 mingw-w64
# cross compilers (and the x86-64 C compiler for one test fixture), Wine with
# its 32-bit half, Xvfb, the test frameworks and
# the native -dev packages. Quick when everything is already there.
set -euo pipefail

SAY_TAG=setup
# shellcheck source=tools/say.sh
. "$(dirname "${BASH_SOURCE[0]}")/say.sh"

SUDO=
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || die "not root and no sudo: cannot install packages"
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  mingw-w64-i686-dev mingw-w64-tools libz-mingw-w64-dev
  gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 wine32:i386 wine64-tools
  xvfb xauth imagemagick
  cmake ninja-build python3 pkg-config dpkg-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libexpat1-dev zlib1g-dev libssl-dev libssh2-1-dev libcurl4-openssl-dev nettle-dev
  libgif-dev giflib-tools
  libimagequant-dev
  tzdata locales ncompress
  openssh-server vsftpd
  fp-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  # dpkg-query takes "name:arch" for foreign packages as it stands.
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The remote-execution targets' users: logins of the loopback sshd and the
# rexec fixture only. Their passwords stay locked; each fixture start gives
# them a fresh random one and locks it again at its stop.
test_users() {
  for u in qorssh qorkbd qornone; do
    if ! getent passwd "$u" >/dev/null; then
      $SUDO useradd --create-home --shell /bin/sh "$u"
      $SUDO usermod --lock "$u"
      say "made test user $u"
    fi
  done
  # A login shell outside the ones the installer's password check accepts.
  if ! getent passwd qordash >/dev/null; then
    $SUDO useradd --create-home --shell /bin/dash qordash
    $SUDO usermod --lock qordash
    say "made test user qordash"
  fi
}

# The locales the tests start Wine programs in (the user's language and
# code page under Wine follow LANG, and only through a locale the C
# library knows).
make_locales() {
  local l have
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
  for l in de_DE de_AT en_US en_GB ja_JP; do
    if ! grep -qx "$(printf '%s.utf8' "$l" | tr 'A-Z' 'a-z')" <<<"$have"; then
      say "making the locale $l.UTF-8"
      $SUDO localedef -i "$l" -f UTF-8 "$l.UTF-8" || die "localedef $l"
    fi
  done
}

if [ ${#missing[@]} -eq 0 ]; then
  say "all packages present"
  test_users
  make_locales
  exit 0
fi

say "missing packages: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  say "adding the i386 architecture (32-bit Wine)"
  $SUDO dpkg --add-architecture i386
fi
say "apt-get update"
$SUDO apt-get update -q >/dev/null || die "apt-get update"
say "installing ${#missing[@]} packages"
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/setup-apt.log 2>&1 \
  || { tail -n 30 /tmp/setup-apt.log >&2; die "apt-get install (full log: /tmp/setup-apt.log)"; }
say "packages installed"
test_users
make_locales
