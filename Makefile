# gravbox: `make run` builds and starts the program, `make test` builds and runs
# every test. Both install whatever Debian packages are missing first.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean

all: build

deps:
	@bash .ci/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/gravbox

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	bash bench/run $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
