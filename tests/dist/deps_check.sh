#!/bin/bash
# What each make target has tools/install-deps.sh install: `make run` only what building and
# running need, `make test` everything the tests call, `make fuzz`, `make bench` and `make deb`
# their own tools. A package counts as installed by a set when the set names it or pulls it in
# through its dependencies (or Debian always has it); tools are found where a fresh Debian
# finds them, not in this machine's extra folders.
#
# Arguments: the source folder.

SOURCE_DIR=$(realpath "$1")
. "$(dirname "$0")/dist_lib.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/wn-deps-XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$WORK"' EXIT
DEPS="$SOURCE_DIR/tools/install-deps.sh"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
for tool in apt-cache dpkg-query; do
	command -v "$tool" >/dev/null || fail "$tool is not installed"
done

for target in build test fuzz bench deb; do
	sh "$DEPS" --list "$target" >"$WORK/$target.list" || fail "install-deps.sh --list $target fails"
	[ -s "$WORK/$target.list" ] || fail "the $target set is empty"
	# Every package the set names and every one those pull in.
	apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
		--no-replaces --no-enhances $(cat "$WORK/$target.list") 2>/dev/null |
		grep -v '^ ' | LC_ALL=C sort -u >"$WORK/$target.closure"
	grep -qxF cmake "$WORK/$target.closure" || fail "apt-cache found no dependencies of the $target set"
done
dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }' >"$WORK/essential"

# set package: whether the set installs the package.
installs() {
	grep -qxF "$2" "$WORK/$1.closure" || grep -qxF "$2" "$WORK/essential"
}

# The package that holds a file.
package_of() {
	dpkg-query -S "$1" 2>/dev/null | head -n 1 | sed 's/^\([^:]*\):.*/\1/'
}

# set tool: the package of the tool is installed by the set.
check_tool() {
	local set=$1 tool=$2 path package
	path=$(command -v "$tool") || fail "$tool is not on this machine, so its package is unknown"
	# With /usr merged, dpkg may know the file by its /bin name.
	local file
	for file in "$(readlink -f "$path")" "$path"; do
		package=$(package_of "$file")
		[ -n "$package" ] || package=$(package_of "${file#/usr}")
		[ -n "$package" ] && break
	done
	[ -n "$package" ] || fail "no package holds $path"
	installs "$set" "$package" || fail "'make $set' does not install $package, which has $tool"
}

note "building and running: the program's libraries and tools, nothing of the tests"
for tool in cmake make g++ pkg-config msgfmt; do
	check_tool build "$tool"
done
# What the program's CMake files ask pkg-config for.
modules=$(cat "$SOURCE_DIR/CMakeLists.txt" "$SOURCE_DIR/kit/CMakeLists.txt" "$SOURCE_DIR/dist/CMakeLists.txt" |
	sed -n 's/.*pkg_check_modules([A-Z_]* REQUIRED IMPORTED_TARGET \(.*\))/\1/p')
[ -n "$modules" ] || fail "no pkg-config modules found in the CMake files"
for module in $modules; do
	pc=$(pkg-config --variable=pcfiledir "$module")/$module.pc
	package=$(package_of "$pc")
	installs build "$package" || fail "'make run' does not install $package, which has $module"
done
for package in qt6-base-dev libsodium-dev liboath-dev libcsv-dev gettext fonts-dejavu-core; do
	installs build "$package" || fail "'make run' does not install $package"
done
for package in libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev xvfb xdotool xclip \
	weston copyq lintian debhelper imagemagick appstream qt6ct clang syncthing oathtool keepassxc; do
	grep -qxF "$package" "$WORK/build.closure" && fail "'make run' installs $package"
done

note "the tests: every tool their scripts call"
scripts=("$SOURCE_DIR"/tests/e2e/*.sh "$SOURCE_DIR"/tests/dist/{dist_lib,install_check,deb_check}.sh)
tools=$(
	# The tools e2e_setup is given, and those its own loop requires.
	sed -n 's/^[[:space:]]*e2e_setup "\$1" "\$2"\(.*\)/\1/p' "${scripts[@]}"
	sed -n 's/^[[:space:]]*for tool in \(.*\); do$/\1/p' "${scripts[@]}" | sed 's/"\$@"//'
	sed -n 's/.*command -v \([A-Za-z0-9_.-]*\) .*/\1/p' "${scripts[@]}"
)
tools=$(tr ' ' '\n' <<<"$tools" | grep -v '^\$' | grep . | LC_ALL=C sort -u)
for tool in Xvfb xdotool xclip weston openbox syncthing gdbus dbus-daemon secret-tool; do
	grep -qxF "$tool" <<<"$tools" || fail "the scripts were not read: $tool is not among their tools"
done
# Called by name, outside those lists; and the one-time-code and import peers.
tools="$tools copyq qt6ct xprop xwininfo wl-paste inotifywait setpriv ss timeout convert compare
identify rsvg-convert man groff lintian desktop-file-validate appstreamcli dpkg-buildpackage dh
python3 oathtool keepassxc-cli"
for tool in $tools; do
	check_tool test "$tool"
done
# The screen reader's library, in the Python the tests run.
module=$(/usr/bin/python3 -c 'import pyatspi; print(pyatspi.__file__)') ||
	fail "pyatspi is not on this machine"
installs test "$(package_of "$module")" || fail "'make test' does not install pyatspi"
for package in libgtest-dev libgmock-dev locales; do
	installs test "$package" || fail "'make test' does not install $package"
done

note "the fuzzers, the benchmarks and the package: their own tools, on top of the build set"
for tool in clang++ llvm-symbolizer; do
	check_tool fuzz "$tool"
done
installs fuzz libclang-rt-14-dev || fail "'make fuzz' does not install the sanitizer runtimes"
installs fuzz libgtest-dev || fail "'make fuzz' does not install GoogleTest"
installs bench libbenchmark-dev && installs bench libpugixml-dev || fail "'make bench' lacks its peers"
check_tool bench Xvfb
for tool in dpkg-buildpackage dh; do
	check_tool deb "$tool"
done
for target in test fuzz bench deb; do
	missing=$(LC_ALL=C comm -23 "$WORK/build.list" <(LC_ALL=C sort "$WORK/$target.list"))
	[ -z "$missing" ] || fail "the $target set lacks the build set's $missing"
done
installs deb libgtest-dev && fail "'make deb' installs GoogleTest"

note "the make targets use their sets, and running builds only the program"
unset MAKEFLAGS MAKELEVEL MFLAGS
dry() {
	make -n -s -C "$SOURCE_DIR" BUILD="$WORK/build" "$@" 2>&1
}
run=$(dry run)
grep -q 'install-deps.sh build' <<<"$run" || fail "make run does not install the build set: $run"
grep -q -- '--target wrennick' <<<"$run" || fail "make run does not build only the program: $run"
grep -q 'install-deps.sh test' <<<"$run" && fail "make run installs the test set"
for target in test fuzz bench deb; do
	grep -q "install-deps.sh $target" <<<"$(dry "$target")" ||
		fail "make $target does not install its set"
done

note "an unknown set is refused"
sh "$DEPS" --list nonsense >"$WORK/out" 2>&1 && fail "install-deps.sh took an unknown set"
grep -q usage "$WORK/out" || fail "no usage line for an unknown set: $(cat "$WORK/out")"

note "passed"
