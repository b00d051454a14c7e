# Set-up, build and tests. Every target first installs what is missing of what it needs, and no
# more: building and running need far less than the tests, the fuzzers, the benchmarks and the
# package (tools/install-deps.sh --list TARGET prints each set).
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# How long `make fuzz` runs each harness.
FUZZ_SECONDS ?= 60
# Where `make install` puts the program, under DESTDIR when that is given.
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps deps-test configure build run test pot test-sanitize test-tsan fuzz bench format clean \
	install uninstall deb

all: build

deps:
	@sh tools/install-deps.sh build

deps-test:
	@sh tools/install-deps.sh test

# Without GoogleTest (only the build set installed) the tests are left out of the build.
configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and its catalogs only, not the tests.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target wrennick
	./$(BUILD)/wrennick

# Configured again once the test tools are there, so that the tests are built.
test: deps-test
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS) --timeout 600

test-sanitize: deps-test
	@cmake -S . -B build-sanitize -DWN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j $(JOBS) --timeout 900

test-tsan: deps-test
	@cmake -S . -B build-tsan -DWN_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/kit/tsan.supp \
		ctest --test-dir build-tsan --output-on-failure --no-tests=error -j $(JOBS) --timeout 900 -L 'kit|program'

fuzz:
	@sh tools/install-deps.sh fuzz
	@cmake -S . -B build-fuzz -DWN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_harnesses
	@sh tests/fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench:
	@sh tools/install-deps.sh bench
	@cmake -S . -B build-bench -DWN_BENCH=ON -DWN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done
	@echo "== build-bench/bench/startup_measure"; build-bench/bench/startup_measure

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly the files an install of this build puts there.
uninstall: build
	@sh tools/uninstall.sh "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# The Debian package, built in a folder of its own; it ends up in build-deb/.
deb:
	@sh tools/install-deps.sh deb
	@sh tools/build-deb.sh build-deb

# The template of the texts to translate, from the sources; a test holds it to them.
pot: deps
	@sh tools/update-pot.sh

format:
	@find kit markup entries app windows tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-sanitize build-tsan build-fuzz build-bench build-deb
