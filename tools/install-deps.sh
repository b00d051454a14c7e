#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing.
# (debhelper, lintian and the validators build and check the package and the desktop files;
# librsvg2-bin draws the icons from their SVG; wl-clipboard reads the Wayland clipboard;
# libsodium-dev seals the state; libsecret-1-0 reaches the desktop's keyring, and gnome-keyring,
# libsecret-tools and libglib2.0-bin are its peers in the tests; syncthing is the sync engine
# of the several-machines tests, iproute2 lists what it listens on.)
# With "fuzz", also clang with its libFuzzer and sanitizer runtimes and the symbolizer, which
# only `make fuzz` needs. With "bench", also pugixml, the peer the benchmarks measure the
# reader and the writer against.
set -e
PACKAGES="cmake make g++ pkg-config qt6-base-dev libglib2.0-dev libxcb1-dev libgtest-dev libgmock-dev \
libbenchmark-dev xvfb xdotool xclip xauth fonts-dejavu-core imagemagick x11-utils locales \
openbox inotify-tools weston qt6-wayland copyq \
build-essential desktop-file-utils appstream man-db groff-base debhelper dpkg-dev lintian librsvg2-bin \
wl-clipboard dbus-daemon at-spi2-core python3-pyatspi qt6ct \
libsodium-dev libsecret-1-0 gnome-keyring libsecret-tools libglib2.0-bin syncthing iproute2"
if [ "${1:-}" = fuzz ]; then
	PACKAGES="$PACKAGES clang libclang-rt-14-dev llvm"
fi
if [ "${1:-}" = bench ]; then
	PACKAGES="$PACKAGES libpugixml-dev"
fi
missing=""
for p in $PACKAGES; do
	if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
		missing="$missing $p"
	fi
done
[ -z "$missing" ] && exit 0
if ! command -v apt-get >/dev/null 2>&1; then
	echo "Missing packages:$missing (no apt-get here: install them by hand)" >&2
	exit 1
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing || {
	$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update
	$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}
