#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs (and those named as arguments), skipping those already present.
set -euo pipefail
packages=(
  "$@"
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools libgl-dev qt6-translations-l10n
  libxml2-dev libxslt1-dev libsqlite3-dev
  fop fonts-dejavu-core
  python3 python3-xlrd python3-xlwt gnumeric poppler-utils libxml2-utils x11-utils bindfs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
