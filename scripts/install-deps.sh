#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine (run as root).
# Idempotent: packages already present are skipped, and `npm ci` runs only when the lock file changed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

apt_packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libpaho-mqtt-dev libssl-dev zlib1g-dev libsqlite3-dev libbrotli-dev
  libspdlog-dev libcli11-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format clang libclang-rt-14-dev
  chromium xvfb xauth x11-apps libxtst-dev imagemagick dbus-x11 openssl
  fonts-dejavu-core python3
  librsvg2-bin desktop-file-utils appstream dpkg-dev fakeroot lintian
  # The web engine plays the alarm sounds (MP3) and speaks through its built-in flite voices over GStreamer:
  # playbin and conversion (base), the MP3 decoder and the automatic audio output (good), and the outputs.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa gstreamer1.0-pulseaudio
)

missing=()
# Node.js and npm: keep whatever the machine has; Debian's packages only when there is none.
command -v npm >/dev/null 2>&1 || apt_packages+=(nodejs npm)
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run this script as root to install them)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Page dependencies: reinstall only when the lock file differs from the one last installed.
cd "$here/ui"
stamp=node_modules/.lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

# Tools (test broker, rig simulator): their own npm project, same stamp rule.
cd "$here/tools"
stamp=node_modules/.lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
