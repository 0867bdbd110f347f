#!/usr/bin/env bash
# Installs the Debian packages the court server needs to build, run and test.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-format
    qtbase5-dev libqt5sql5-mysql libqt5svg5-dev qttools5-dev qttools5-dev-tools
    mariadb-server mariadb-client
    fonts-dejavu-core qttranslations5-l10n poppler-utils
    libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libqrencode-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
