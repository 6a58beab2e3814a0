# Tolvara: `make play` to play, `make test` to run every test.
# Each target first installs what it is missing (Debian 12), configures and builds.
#
#   make play      the player's packages only; builds the game and starts it
#   make test      adds the test packages; builds everything and runs every test
#   make bench     the frame benchmark (needs the test packages)
#   make package   a .deb for /usr, built in $(BUILD_DIR)-deb (CPack)
#   make install   builds for PREFIX (default /usr/local) and installs there

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# A new play build leaves out the tests, tools and benchmark, which need
# OSMesa, GoogleTest and Google Benchmark; an existing build keeps what it has.
PLAY_FLAGS = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DTOLVARA_TESTS=OFF -DTOLVARA_TOOLS=OFF)
TEST_FLAGS = -DTOLVARA_TESTS=ON -DTOLVARA_TOOLS=ON

.PHONY: play test bench package install deps-play deps-package deps-test \
	build-play build-test

play: build-play
	cd $(CURDIR) && ./$(BUILD_DIR)/tolvara

test: build-test
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build-test
	./$(BUILD_DIR)/bench/tolvara_bench

# The game looks for its installed data where it was built to be installed,
# so the .deb has its own build for /usr.
package: deps-package
	cmake -S . -B $(BUILD_DIR)-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DTOLVARA_TESTS=OFF -DTOLVARA_TOOLS=OFF
	cmake --build $(BUILD_DIR)-deb -j $(JOBS)
	cd $(BUILD_DIR)-deb && cpack -G DEB

install: deps-play
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(PLAY_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cmake --install $(BUILD_DIR)

deps-play:
	./scripts/install-deps.sh play

deps-package:
	./scripts/install-deps.sh package

deps-test:
	./scripts/install-deps.sh test

build-play: deps-play
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(PLAY_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-test: deps-test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(TEST_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
