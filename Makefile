# gravbox: `make run` builds and starts the program, `make test` builds and runs
# every test. Both install whatever Debian packages are missing first.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# The sanitizer build stops at the first report of either sanitizer.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

.PHONY: all deps build build-sanitize run test test-release test-sanitize test-debug bench clean
.PHONY: build-fuzz fuzz test-fuzz soak test-determinism check-functions

all: build

deps:
	@bash .ci/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(BUILD_DIR)-sanitize -DCMAKE_BUILD_TYPE=Debug -DGRAVBOX_SANITIZE=ON -DGRAVBOX_BENCH=OFF
	cmake --build $(BUILD_DIR)-sanitize -j $(JOBS)

run: build
	./$(BUILD_DIR)/gravbox

test: test-release test-debug test-sanitize test-fuzz test-determinism

test-release: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-sanitize: build-sanitize
	cd $(BUILD_DIR)-sanitize && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The golden runs again in an unoptimised build: no compiler choice may change the simulation.
test-debug: deps
	cmake -S . -B $(BUILD_DIR)-debug -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DGRAVBOX_BENCH=OFF
	cmake --build $(BUILD_DIR)-debug -j $(JOBS) --target gravbox-replay
	python3 tests/golden/check_golden.py $(BUILD_DIR)-debug/gravbox-replay

# The key fuzzer: clang, libFuzzer, ASan and UBSan, in a build of its own.
# `make fuzz SECONDS=N` runs it N seconds on a fresh copy of the seed corpus;
# new inputs and any failing one stay in the build directory. FUZZ_FLAGS adds
# libFuzzer flags, e.g. FUZZ_FLAGS="-jobs=8 -workers=8".
FUZZ_DIR = $(BUILD_DIR)-fuzz
SECONDS ?= 60
FUZZ_FLAGS ?=

build-fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVBOX_FUZZ=ON -DGRAVBOX_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target gravbox_fuzz_keys

fuzz: build-fuzz
	rm -rf $(FUZZ_DIR)/corpus && cp -r tests/reliability/corpus $(FUZZ_DIR)/corpus
	cd $(FUZZ_DIR) && $(SANITIZER_ENV) ./tests/reliability/gravbox_fuzz_keys -max_total_time=$(SECONDS) \
	  -print_final_stats=1 -artifact_prefix=./ $(FUZZ_FLAGS) corpus

test-fuzz:
	$(MAKE) fuzz SECONDS=60

# The same runs of gravbox-replay on the Release, Debug and sanitizer builds:
# the same bodies to the last bit and the same screen.
test-determinism: build build-sanitize
	cmake -S . -B $(BUILD_DIR)-debug -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DGRAVBOX_BENCH=OFF
	cmake --build $(BUILD_DIR)-debug -j $(JOBS) --target gravbox-replay
	$(SANITIZER_ENV) python3 tests/reliability/same_on_every_build.py $(BUILD_DIR)/gravbox-replay \
	  $(BUILD_DIR)-debug/gravbox-replay $(BUILD_DIR)-sanitize/gravbox-replay

# 10^8 simulation steps with random keys and the invariants checked.
soak: build
	./$(BUILD_DIR)/tests/reliability/gravbox_soak 100000000

# sine, cosine and arctangent on every one of the 2^32 floats against MPFR,
# on every core: some twenty minutes, so not part of make test.
check-functions: build
	./$(BUILD_DIR)/tests/exhaustive/real_functions_exhaustive

bench: build
	bash bench/run $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-sanitize $(BUILD_DIR)-debug $(FUZZ_DIR)
