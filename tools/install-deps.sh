#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need; does nothing when all are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  lld  # links the test programs (cmake/Components.cmake)
  zlib1g-dev libbz2-dev libpcre2-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  bison locales libxml2-utils libxml2-dev  # the XML driver library and its oracle xmllint
  gnucobol3  # the copybook tests check record layouts against its compiler
  libcrypt-dev libpam0g-dev libkrb5-dev
  gzip bzip2
  libtsan2  # the thread-sanitizer tree (TALVANE_TSAN) of the stage graphs
  default-jdk-headless  # javac, java and jni.h for the JNI bridge libtessjni
  pigz  # the parallel-compression benchmark compares against it
  mawk  # the delimited-copy benchmark compares against it
  strace  # the copy test sees which copies the kernel makes
  hercules  # the tape tests read their AWS tape files with its hetmap and hetget
  libcurl4-openssl-dev libssh-dev  # the FTP and Secure FTP driver libraries
  vsftpd openssh-server python3-pyftpdlib  # servers the remote-file tests start on loopback
  unixodbc unixodbc-dev odbcinst odbc-postgresql  # the ODBC wrapper libraries and the driver they reach
  postgresql postgresql-client  # the server the ODBC tests start on loopback, and psql as their oracle
  libpq-dev  # the Oracle wrapper stand-in over PostgreSQL (drivers/VHOracle111xDriver_64)
  freetds-dev libct4 freetds-common  # the Sybase wrapper libraries over FreeTDS's Client-Library (drivers/VHSybase15xDriver_64)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Locales the tests run under (two UTF-8 ones and an ISO-8859-1 one); generated only when missing.
locales_needed=("de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1" "en_US.UTF-8 UTF-8")
locales_missing=()
for entry in "${locales_needed[@]}"; do
  name=${entry%% *}
  canonical=$(echo "$name" | sed -E 's/UTF-8$/utf8/')
  locale -a 2>/dev/null | grep -qx "$canonical" || locales_missing+=("$entry")
done
if [ ${#locales_missing[@]} -gt 0 ]; then
  echo "generating locales: ${locales_missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  for entry in "${locales_missing[@]}"; do
    if grep -qE "^# *${entry}\$" /etc/locale.gen; then
      $sudo_cmd sed -i -E "s/^# *(${entry})\$/\1/" /etc/locale.gen
    elif ! grep -qE "^${entry}\$" /etc/locale.gen; then
      echo "$entry" | $sudo_cmd tee -a /etc/locale.gen >/dev/null
    fi
  done
  $sudo_cmd locale-gen >/dev/null
fi
