#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, and any named as
# arguments (the fuzz build's compiler); only what is missing.
set -eu
pkgs=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6 qt6-charts-dev qt6-datavisualization-dev libgl-dev
  libsqlite3-dev sqlite3 libsodium-dev libpq-dev libxlsxwriter-dev libzip-dev
  qt6-qpa-plugins fonts-dejavu-core qt6-translations-l10n postgresql qtkeychain-qt6-dev
  "$@"
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_=""
[ "$(id -u)" = 0 ] || sudo_=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo_ apt-get update -qq
$sudo_ apt-get install -y -qq --no-install-recommends "${missing[@]}"
