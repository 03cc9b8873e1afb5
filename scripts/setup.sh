#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent and
# non-interactive; runs `apt-get update` at most once, and only when something
# is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev libxml2-dev libutf8proc-dev libssl-dev uuid-dev
  libsqlite3-dev libmariadb-dev mariadb-server unixodbc-dev tdsodbc
  libarchive-dev libfontconfig-dev libgsf-1-dev
  libcurl4-openssl-dev zlib1g-dev nlohmann-json3-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev libdeflate-dev
  libopenjp2-7-dev libjbig2dec0-dev libopenjp2-tools jbig2dec
  libx11-dev xvfb xclip xdg-utils shared-mime-info
  libpodofo-dev libpoppler-cpp-dev libqpdf-dev libb2-dev fonts-droid-fallback fonts-dejavu-core qpdf poppler-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
