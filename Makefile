# Entry points: `make run` starts the program, `make test` runs every test,
# `make package` makes the archive that users install. All set up a fresh Debian 12
# machine first. `build` makes the program and its resources only; test programs
# are built by `test` and `bench`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench package fuzz clean format

setup:
	@bash scripts/setup.sh

configure: setup
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)

test: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target test_programs
	@bash scripts/test.sh $(BUILD_DIR)

bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ambrin_bench bare_webview
	@bash scripts/bench.sh $(BUILD_DIR)

package: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ambrin_package

fuzz: setup
	@bash scripts/fuzz.sh

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
