# Tolvara: `make play` to play, `make test` to run every test.
# Both install what is missing (Debian 12), configure and build first.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: play test bench deps configure build

play: build
	cd $(CURDIR) && ./$(BUILD_DIR)/tolvara

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD_DIR)/bench/tolvara_bench

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
