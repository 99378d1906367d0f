#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
set -euo pipefail
case " $* " in
  *" -h "* | *" --help "*)
    printf '%s\n' 'usage: tools/setup/deps.sh' \
      'Installs every Debian package the project builds, tests and runs with (apt-get, as root or' \
      'through sudo), when one is missing.'
    exit 0
    ;;
esac
packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libssl-dev
  libjpeg62-turbo-dev libpng-dev libfreetype-dev fonts-dejavu-core fonts-ipafont-gothic fonts-urw-base35
  nlohmann-json3-dev
  libsnmp-dev snmpd snmp
  ghostscript iproute2
  cups-client
  clang libclang-rt-dev llvm lld
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
