#!/bin/sh
# Installs the Debian packages one make target needs, only those that are missing.
#
# Usage: install-deps.sh [--list] [build|test|fuzz|bench|deb]
#   build (the default)  what building and running the program needs: `make run`, `make build`
#   test                 that, and every tool the tests call (`make test`)
#   fuzz                 build, GoogleTest (the harnesses live with the tests), clang with its
#                        libFuzzer and sanitizer runtimes and the symbolizer
#   bench                build, Google Benchmark and pugixml (the peer the reader and the writer
#                        are measured against), Xvfb for the start-up measure
#   deb                  build, and what makes the Debian package
# With --list, prints the packages of the set, one a line, and installs nothing.
set -e

# Building: the compiler and CMake, Qt, GLib and XCB for the display, libsodium for the sealed
# state, liboath for one-time codes, libcsv for imports, gettext's msgfmt for the catalogs.
# Running: a font to draw the texts with, and libsecret to reach the desktop's keyring.
BUILD="cmake make g++ pkg-config qt6-base-dev libglib2.0-dev libxcb1-dev \
libsodium-dev liboath-dev libcsv-dev gettext fonts-dejavu-core libsecret-1-0"

# Making the package: debhelper drives CMake; dpkg-dev and build-essential are what
# dpkg-buildpackage itself needs.
DEB="build-essential debhelper dpkg-dev"

# The tests' tools: GoogleTest; a private X server and the input and clipboard tools that drive
# it (x11-utils has xprop, xwininfo and xmessage; imagemagick takes and compares screenshots);
# openbox as a window manager, weston with qt6-wayland and wl-clipboard for Wayland, CopyQ as a
# clipboard manager, qt6ct for the theme; inotify-tools to wait on files; a private D-Bus session
# with AT-SPI (python3-pyatspi reads the windows as a screen reader does) and GNOME Keyring
# (libsecret-tools, libglib2.0-bin's gdbus); syncthing as the sync engine, iproute2's ss to see
# what it listens on; oathtool and keepassxc as the one-time-code and import peers; locales for
# the UTF-8 locale; the package's checks: lintian, the desktop and AppStream validators, man
# and groff, librsvg2-bin to draw the icons.
TEST="libgtest-dev libgmock-dev xvfb xauth xdotool xclip x11-utils imagemagick \
openbox weston qt6-wayland wl-clipboard copyq qt6ct inotify-tools \
dbus-daemon at-spi2-core python3 python3-pyatspi gnome-keyring libsecret-tools libglib2.0-bin \
syncthing iproute2 oathtool keepassxc locales \
lintian desktop-file-utils appstream man-db groff-base librsvg2-bin"

FUZZ="libgtest-dev libgmock-dev clang libclang-rt-14-dev llvm"
BENCH="libbenchmark-dev libpugixml-dev xvfb xauth"

list=""
if [ "${1:-}" = --list ]; then
	list=1
	shift
fi
case "${1:-build}" in
build) PACKAGES="$BUILD" ;;
# The dist tests build the package too.
test) PACKAGES="$BUILD $DEB $TEST" ;;
fuzz) PACKAGES="$BUILD $FUZZ" ;;
bench) PACKAGES="$BUILD $BENCH" ;;
deb) PACKAGES="$BUILD $DEB" ;;
*)
	echo "usage: install-deps.sh [--list] [build|test|fuzz|bench|deb]" >&2
	exit 2
	;;
esac

if [ -n "$list" ]; then
	for p in $PACKAGES; do echo "$p"; done | sort -u
	exit 0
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
