# gravbox: `make run` builds and starts the program, `make test` builds and runs
# every test. Both install whatever Debian packages they are missing first:
# `make run` only what the game needs, `make test` the rest too.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# make's own "Entering directory" lines say nothing here, nor in CMake's builds.
MAKEFLAGS += --no-print-directory

# The test builds treat warnings as errors and need every optional part.
CHECKED = -DGRAVBOX_WERROR=ON -DGRAVBOX_REQUIRE_ALL=ON

# The sanitizer build stops at the first report of either sanitizer.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

.PHONY: all help deps-run deps build build-game build-sanitize build-debug run test test-release test-sanitize
.PHONY: test-debug bench clean build-fuzz fuzz test-fuzz soak test-determinism test-plain-build check-functions

all: build

# Each target's line is the comment after "##" on its rule.
help: ## list these targets
	@echo "make TARGET, where TARGET is one of (a bare make is make build):"
	@awk -F ':.*## ' '/^[a-z][a-z-]*:.*## / { printf "  %-18s %s\n", $$1, $$2 }' $(firstword $(MAKEFILE_LIST))

deps-run: ## install the Debian packages the game needs
	@bash .ci/install-deps run

deps: ## install the Debian packages of the tests, benchmarks and replay tool too
	@bash .ci/install-deps test

# The game alone: a compiler, CMake and SDL2 are all it needs.
build-game: deps-run ## build the game alone (build/gravbox)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DGRAVBOX_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target gravbox

build: deps ## build the game, gravbox-replay, the tests and benchmarks (Release)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CHECKED)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps ## build everything with ASan and UBSan (build-sanitize/)
	cmake -S . -B $(BUILD_DIR)-sanitize -DCMAKE_BUILD_TYPE=Debug $(CHECKED) -DGRAVBOX_SANITIZE=ON -DGRAVBOX_BENCH=OFF
	cmake --build $(BUILD_DIR)-sanitize -j $(JOBS)

# An unoptimised gravbox-replay, for the golden runs and the determinism check.
build-debug: deps ## build an unoptimised gravbox-replay (build-debug/)
	cmake -S . -B $(BUILD_DIR)-debug -DCMAKE_BUILD_TYPE=Debug $(CHECKED) -DBUILD_TESTING=OFF -DGRAVBOX_BENCH=OFF
	cmake --build $(BUILD_DIR)-debug -j $(JOBS) --target gravbox-replay

run: build-game ## build the game and start it
	./$(BUILD_DIR)/gravbox

# The stages in turn, each to the end even when one before failed; then one
# line per stage and the total, "N passed, N failed". What is counted is one
# check: a ctest test (release, sanitize), a golden run (debug), a fuzzer run
# (fuzz), a determinism run (determinism), the plain build (plain-build), a
# package check (check-package; those it skips outside CI are counted as
# skipped), a ctest test of the web build (web); a stage that breaks before
# its checks run counts as one failed.
TEST_STAGES = test-release test-debug test-sanitize test-fuzz test-determinism test-plain-build check-package test-web

# Where each stage leaves its counts for tests/stages.py, named by its kind:
# KIND.xml, ctest's JUnit report, or KIND.txt, lines of "passed N failed N skipped N".
STAGE_RESULTS ?= $(abspath $(BUILD_DIR))/stage-results

test: ## build and run every test stage; ends with "N passed, N failed"
	@python3 tests/stages.py --results $(STAGE_RESULTS) $(MAKE) $(TEST_STAGES)

test-release: build ## the ctest tests of the Release build
	@mkdir -p $(STAGE_RESULTS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --output-junit $(STAGE_RESULTS)/release.xml

test-sanitize: build-sanitize ## the ctest tests of the sanitizer build
	@mkdir -p $(STAGE_RESULTS)
	cd $(BUILD_DIR)-sanitize && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) \
	  --output-junit $(STAGE_RESULTS)/sanitize.xml

# The golden runs again in an unoptimised build: no compiler choice may change the simulation.
test-debug: build-debug ## the golden runs on the unoptimised gravbox-replay
	python3 tests/golden/check_golden.py $(BUILD_DIR)-debug/gravbox-replay --result $(STAGE_RESULTS)/debug.txt

# The fuzzers: clang, libFuzzer, ASan and UBSan, in a build of their own: the
# keys through the program, and gravbox-replay's command line.
# `make fuzz SECONDS=N` runs the key fuzzer N seconds and the option fuzzer
# OPTION_SECONDS (default N), each on a fresh copy of its seed corpus; their
# progress, new inputs and any failing one stay beside each fuzzer in the
# build directory, and each prints one line of final statistics. FUZZ_FLAGS
# adds libFuzzer flags, e.g. FUZZ_FLAGS="-jobs=8 -workers=8".
FUZZ_DIR = $(BUILD_DIR)-fuzz
SECONDS ?= 60
OPTION_SECONDS ?= $(SECONDS)
FUZZ_FLAGS ?=

build-fuzz: deps ## build the two fuzzers (clang, libFuzzer, ASan, UBSan)
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CHECKED) -DGRAVBOX_FUZZ=ON -DGRAVBOX_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target gravbox_fuzz_keys gravbox_fuzz_options

fuzz: build-fuzz ## run the key fuzzer SECONDS, the option fuzzer OPTION_SECONDS
	@rm -f $(STAGE_RESULTS)/fuzz.txt
	@$(SANITIZER_ENV) bash tests/run_fuzzer --result $(STAGE_RESULTS)/fuzz.txt keys \
	  $(FUZZ_DIR)/tests/reliability/gravbox_fuzz_keys tests/reliability/corpus $(SECONDS) $(FUZZ_FLAGS)
	@$(SANITIZER_ENV) bash tests/run_fuzzer --result $(STAGE_RESULTS)/fuzz.txt options \
	  $(FUZZ_DIR)/tests/gravbox_fuzz_options tests/replay/corpus $(OPTION_SECONDS) \
	  -dict=$(CURDIR)/tests/replay/options.dict $(FUZZ_FLAGS)

# In make test: the keys a minute, the command line a short while.
test-fuzz: ## the key fuzzer a minute, the option fuzzer 15 seconds
	@$(MAKE) fuzz SECONDS=60 OPTION_SECONDS=15

# The same runs of gravbox-replay on the Release, Debug and sanitizer builds:
# the same bodies to the last bit and the same screen.
test-determinism: build build-sanitize build-debug ## the Release, Debug and sanitizer builds give the same runs
	$(SANITIZER_ENV) python3 tests/reliability/same_on_every_build.py --result $(STAGE_RESULTS)/determinism.txt \
	  $(BUILD_DIR)/gravbox-replay $(BUILD_DIR)-debug/gravbox-replay $(BUILD_DIR)-sanitize/gravbox-replay

# What a packager gets: with none of the optional dependencies found, a plain
# CMake build still builds the game; with warnings not fatal, a warning added
# to the flags does not stop it.
PLAIN_DIR = $(BUILD_DIR)-plain
NO_OPTIONAL = -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON
test-plain-build: deps-run ## a plain CMake build with no optional dependency builds the game alone
	rm -rf $(PLAIN_DIR)
	cmake -S . -B $(PLAIN_DIR) $(NO_OPTIONAL) -DGRAVBOX_WERROR=OFF -DCMAKE_CXX_FLAGS=-Wfloat-equal >/dev/null
	cmake --build $(PLAIN_DIR) -j $(JOBS) > $(PLAIN_DIR)/build.log 2>&1
	test -x $(PLAIN_DIR)/gravbox && test ! -e $(PLAIN_DIR)/gravbox-replay
	@grep -q 'warning: comparing floating-point' $(PLAIN_DIR)/build.log
	@echo "plain build: the game alone, with warnings that did not stop it"
	@mkdir -p $(STAGE_RESULTS) && echo "passed 1 failed 0 skipped 0" > $(STAGE_RESULTS)/plain-build.txt

# 10^8 simulation steps with random keys and the invariants checked.
soak: build ## 10^8 simulation steps with random keys and the invariants checked
	./$(BUILD_DIR)/tests/reliability/gravbox_soak 100000000

# ARGS goes to the benchmarks, e.g. make bench ARGS=--benchmark_repetitions=5
ARGS ?=

# sine, cosine and arctangent on every one of the 2^32 floats against MPFR,
# on every core: some twenty minutes, so not part of make test.
check-functions: build ## sine, cosine, arctangent of all 2^32 floats against MPFR (18 min)
	./$(BUILD_DIR)/tests/exhaustive/real_functions_exhaustive

bench: build web ## the benchmarks (ARGS to them) and the page's timings
	bash bench/run $(BUILD_DIR) $(ARGS)

clean: ## remove every build folder
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-sanitize $(BUILD_DIR)-debug $(FUZZ_DIR) $(PLAIN_DIR) $(BUILD_DIR)-web

# ---- Installing: the .deb, or an install from source -------------------------
# `make package` builds build/gravbox_VERSION_ARCH.deb (CPack); `make check-package`
# checks it (lintian, the desktop entry, AppStream, the man pages, and the
# installed commands). `make install PREFIX=DIR` and `make uninstall` are for an
# install without a package; the commands go to PREFIX/games as Debian puts games,
# or to PREFIX/bin for a prefix in your home (~/.local/bin is on your PATH).
PREFIX ?= /usr/local
PREFIX_DIR = $(abspath $(patsubst ~/%,$(HOME)/%,$(PREFIX)))
GAMESDIR ?= $(if $(filter $(HOME)/%,$(PREFIX_DIR)),bin,games)
INSTALLED_LIST = $(BUILD_DIR)/gravbox-installed.txt
INSTALLED_FOLDERS = $(BUILD_DIR)/gravbox-installed-folders.txt
INSTALL_STAGE = $(abspath $(BUILD_DIR))/install-stage

.PHONY: build-commands package check-package install uninstall

# The two commands alone, without the test toolchain.
build-commands: ## build gravbox and gravbox-replay alone
	@bash .ci/install-deps install
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DGRAVBOX_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target gravbox gravbox-replay

package: build-commands ## build the Debian package build/gravbox_VERSION_ARCH.deb
	cmake -S . -B $(BUILD_DIR) -DGRAVBOX_INSTALL_GAMESDIR=games
	cd $(BUILD_DIR) && cpack -G DEB

check-package: deps package ## build the package and check it (lintian, AppStream, the commands...)
	python3 packaging/check-package $(BUILD_DIR) --result $(STAGE_RESULTS)/check-package.txt

# The folders that the install makes are those of a trial install into a
# staging folder that do not exist yet; they are kept, with those of an
# earlier install not yet undone, for `make uninstall`.
install: build-commands ## install the two commands under PREFIX (/usr/local by default)
	cmake -S . -B $(BUILD_DIR) -DGRAVBOX_INSTALL_GAMESDIR=$(GAMESDIR)
	rm -rf $(INSTALL_STAGE)
	DESTDIR=$(INSTALL_STAGE) cmake --install $(BUILD_DIR) --prefix $(PREFIX_DIR) >/dev/null
	@cd $(INSTALL_STAGE) && find . -mindepth 1 -type d | sed 's|^\.||' | \
	  while IFS= read -r d; do [ -d "$$d" ] || printf '%s\n' "$$d"; done > folders.txt
	@cat $(wildcard $(INSTALLED_FOLDERS)) $(INSTALL_STAGE)/folders.txt | LC_ALL=C sort -u > $(INSTALL_STAGE)/all-folders.txt
	cmake --install $(BUILD_DIR) --prefix $(PREFIX_DIR) --strip
	cp $(BUILD_DIR)/install_manifest.txt $(INSTALLED_LIST)
	@mv $(INSTALL_STAGE)/all-folders.txt $(INSTALLED_FOLDERS)
	@rm -rf $(INSTALL_STAGE)

# Removes exactly what the last `make install` put there: its files, then the
# folders it made, deepest first, each only once it is empty.
uninstall: ## remove what the last make install put there
	@test -f $(INSTALLED_LIST) || { echo "gravbox: nothing to uninstall: $(INSTALLED_LIST) is missing; run it from the build that installed" >&2; exit 1; }
	xargs -d '\n' rm -f -- < $(INSTALLED_LIST)
	@if [ -f $(INSTALLED_FOLDERS) ]; then LC_ALL=C sort -r $(INSTALLED_FOLDERS) | \
	  while IFS= read -r d; do [ ! -d "$$d" ] || rmdir --ignore-fail-on-non-empty -- "$$d"; done; fi
	rm -f $(INSTALLED_LIST) $(INSTALLED_FOLDERS)

# The browser version: build-web/site/ is the whole site (index.html, the
# WebAssembly module, its script and style sheet), static files for any web
# server. `make web-serve` serves it on 127.0.0.1:WEB_PORT as a static host
# would (hosts/browser/serve_site.py).
WEB_DIR = $(BUILD_DIR)-web
WEB_PORT ?= 8000
.PHONY: deps-web web web-serve test-web

deps-web: ## install the Debian packages of the web build
	@bash .ci/install-deps web

web: deps-web ## build the web page into build-web/site/
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release -DGRAVBOX_WERROR=ON \
	  -DGRAVBOX_REPLAY=$(CURDIR)/$(BUILD_DIR)/gravbox-replay
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS)

web-serve: web ## build the web page and serve it on 127.0.0.1:WEB_PORT (8000)
	@python3 hosts/browser/serve_site.py $(WEB_DIR)/site $(WEB_PORT)

# The golden runs in the module under node, and the page test in chromium,
# whose pictures come from the native gravbox-replay.
test-web: web build ## the web build's tests: the module under node, the page in three browsers
	@mkdir -p $(STAGE_RESULTS)
	cd $(WEB_DIR) && ctest --output-on-failure --output-junit $(STAGE_RESULTS)/web.xml
