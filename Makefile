# Tolvara: `make play` to play, `make test` to run every test.
# Each target first installs what it is missing (Debian 12), configures and builds.
#
#   make play      the player's packages only; builds the game and starts it
#   make test      adds the test packages; builds everything (the page too) and runs
#                  every test (the page's in headless Chromium),
#                  also the unit and pixel tests under ASan+UBSan (make test-sanitize,
#                  in build-asan) and each fuzzer for 20 s
#   make fuzz      the level reader, picture decoder and protocol fuzzers, FUZZ_SECONDS each
#   make bench     the frame and edit benchmarks (needs the test packages), the fragments
#                  a frame shades a pixel pass by pass (bench/ShadedBench.cpp), then time and
#                  memory of tolvara-level check on hostile level files (bench/hostile_files.sh),
#                  the real program's time from exec to its first frame under Xvfb
#                  (scripts/startup-figures.sh) and the page's frames a second and start-up,
#                  step by step, in headless Chromium (tests/web/frame_bench.mjs,
#                  startup_bench.mjs), and where the peer is at hand ($(PEER_DIR)) the game
#                  beside the raylib program of the same town and the floor (peer.sh,
#                  peer-web.sh); figures, not checks
#   make package   a .deb for /usr (programs in /usr/games), built in $(BUILD_DIR)-deb (CPack),
#                  with Data/ as committed at HEAD
#   make install   builds for PREFIX (default /usr/local) and installs there
#   make web       the browser page with Debian's emscripten, into $(WEB_DIR)/site:
#                  the town played in a canvas, with Data/ as committed at HEAD
#   make serve-web serves $(WEB_DIR)/site on http://127.0.0.1:$(WEB_PORT)/, with the headers
#                  the site needs (scripts/serve-site.py)
#   make server    the town server: its packages, a local nats-server with JetStream
#                  (its data in $${XDG_STATE_HOME:-~/.local/state}/tolvara/nats) and one
#                  tolvara-server on 127.0.0.1, in the foreground; prints where to join

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# A new play build leaves out the tests, the developer tools and the benchmark,
# which need OSMesa, GoogleTest and Google Benchmark (tolvara-level and the
# icon painter are always built); an existing build keeps what it has.
PLAY_FLAGS = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DTOLVARA_TESTS=OFF -DTOLVARA_TOOLS=OFF)
TEST_FLAGS = -DTOLVARA_TESTS=ON -DTOLVARA_TOOLS=ON -DTOLVARA_SERVER=ON

SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
CI_FUZZ_SECONDS ?= 20

WEB_DIR ?= build-web
# The raylib program of the same town and the floor, run beside the game by
# `make bench` where they are at hand.
PEER_DIR ?= ../shared/peer
WEB_PORT ?= 8000

.PHONY: play test bench package install deps-play deps-package deps-test \
	build-play build-test test-sanitize fuzz fuzz-build test-fuzz \
	deps-web web-data web web-test-setup serve-web sounds deps-server build-server server \
	server-bench

play: build-play
	cd $(CURDIR) && ./$(BUILD_DIR)/tolvara

# The sounds of Data/sounds/ made again by their synthesizer (tools/MakeSounds),
# the same bytes every run; commit them when they change.
sounds: build-test
	./$(BUILD_DIR)/tools/tolvara_make_sounds Data

# The page is built, and puppeteer-core installed for its browser tests, before
# the main build is configured: ctest's web_page runs only where both are.
# ctest says only "Skipped" of a skipped test; scripts/skip-reasons.sh then says why.
test: deps-test web-test-setup build-test
	$(MAKE) test-sanitize test-fuzz
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS); status=$$?; \
		$(CURDIR)/scripts/skip-reasons.sh Testing/Temporary/LastTest.log; exit $$status

bench: build-test web-test-setup
	./$(BUILD_DIR)/bench/tolvara_bench
	./$(BUILD_DIR)/bench/tolvara_edit_bench
	./$(BUILD_DIR)/bench/tolvara_shaded_bench 3
	bench/hostile_files.sh $(BUILD_DIR)/tools/tolvara-level Data
	scripts/startup-figures.sh $(BUILD_DIR)/tolvara
	bench/sound_cost.sh $(BUILD_DIR)/tolvara Data
	@if [ -d tests/web/node_modules/puppeteer-core ]; then \
		cd tests/web && WAYS=chunks,whole node frame_bench.mjs $(abspath $(WEB_DIR))/site 5 && \
		ROUNDS=5 node startup_bench.mjs $(abspath $(WEB_DIR))/site && \
		node sound_cost_bench.mjs $(abspath $(WEB_DIR))/site; \
	else echo "make bench: no puppeteer-core: the page's frame and start-up figures are left out"; fi
	@if [ -x $(PEER_DIR)/peer.sh ] && [ "$(BUILD_DIR)" = build ] && [ "$(WEB_DIR)" = build-web ]; then \
		$(PEER_DIR)/peer.sh && $(PEER_DIR)/peer-web.sh; \
	else echo "make bench: no peer in $(PEER_DIR) (or other build folders): raylib's and the floor's runs are left out"; fi

# The game looks for its installed data where it was built to be installed,
# so the .deb has its own build for /usr. It carries Data/ as committed at
# HEAD (scripts/committed-data.sh), not edits saved into the checkout since.
PACKAGE_DATA_DIR = $(abspath $(BUILD_DIR)-deb)/committed
package: deps-package
	./scripts/committed-data.sh . $(PACKAGE_DATA_DIR)
	cmake -S . -B $(BUILD_DIR)-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DTOLVARA_TESTS=OFF -DTOLVARA_TOOLS=OFF -DTOLVARA_SERVER=OFF \
		-DTOLVARA_DATA_SOURCE=$(PACKAGE_DATA_DIR)/Data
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

deps-web:
	./scripts/install-deps.sh web

build-play: deps-play
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(PLAY_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-test: deps-test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(TEST_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The unit and pixel tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own; any report fails.
test-sanitize: deps-test
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVARA_SANITIZE=ON \
		-DTOLVARA_TOOLS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS); status=$$?; \
		$(CURDIR)/scripts/skip-reasons.sh Testing/Temporary/LastTest.log; exit $$status

# libFuzzer on the level reader, the picture decoder and the protocol, FUZZ_SECONDS each.
# New inputs go to $(FUZZ_DIR)/corpus-*, crashes to $(FUZZ_DIR)/crash-*.
# -rss_limit_mb fails any input that makes a run take over 1 GB.
fuzz: fuzz-build
	for target in level picture protocol; do \
		mkdir -p $(FUZZ_DIR)/corpus-$$target && \
		./$(FUZZ_DIR)/tests/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) \
			-rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/ \
			$(FUZZ_DIR)/corpus-$$target tests/fuzz/corpus/$$target || exit 1; \
	done

fuzz-build: deps-test
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVARA_FUZZ=ON \
		-DTOLVARA_TESTS=OFF -DTOLVARA_TOOLS=OFF \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_level fuzz_picture fuzz_protocol

# What CI runs of the fuzzers.
test-fuzz:
	$(MAKE) fuzz FUZZ_SECONDS=$(CI_FUZZ_SECONDS)

# The browser page (web/). Debian's emcc needs Debian's python3 and its
# acorn, which a nodejs from elsewhere does not look for; ccache stays out.
EMSCRIPTEN_ENV = env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
	EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
# It packs Data/ as committed at HEAD, as the .deb carries it.
WEB_DATA_DIR = $(abspath $(WEB_DIR))/committed
web-data:
	./scripts/committed-data.sh . $(WEB_DATA_DIR)

web: deps-web web-data
	$(EMSCRIPTEN_ENV) emcmake cmake -S web -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release \
		-DTOLVARA_DATA_SOURCE=$(WEB_DATA_DIR)/Data
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_DIR) -j $(JOBS)
	@echo "make web: the page is in $(WEB_DIR)/site/; make serve-web serves it on" \
		"http://127.0.0.1:$(WEB_PORT)/ (another host: the headers in docs/web.md)"

# puppeteer-core for the page's browser tests (tests/web), as package-lock.json
# pins it; Debian's chromium drives them, so none is downloaded. Where the npm
# registry cannot be reached, the rest of make test still runs and ctest shows
# the page's tests as skipped.
web-test-setup: web
	@[ -d tests/web/node_modules/puppeteer-core ] || \
		(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund) || { \
		rm -rf tests/web/node_modules; \
		echo "make test: npm could not install puppeteer-core (above): the page's browser" \
			"tests (web_page, web_town) will be skipped"; }

# With the headers the site needs (scripts/serve-site.py, docs/web.md).
serve-web: web
	python3 scripts/serve-site.py $(WEB_DIR)/site $(WEB_PORT)

# The town server (server/): its packages, its build, and one local
# nats-server and tolvara-server on loopback (scripts/run-town-server.sh),
# until Ctrl+C. SERVER_DIR is its own build, so the game's build is untouched.
SERVER_DIR ?= build-server
SERVER_PORT ?= 7480

deps-server:
	./scripts/install-deps.sh server

build-server: deps-server
	cmake -S . -B $(SERVER_DIR) -DCMAKE_BUILD_TYPE=Release -DTOLVARA_SERVER=ON \
		-DTOLVARA_TESTS=OFF -DTOLVARA_TOOLS=OFF
	cmake --build $(SERVER_DIR) -j $(JOBS) --target tolvara-server

server: build-server
	./scripts/run-town-server.sh $(SERVER_DIR)/server/tolvara-server Data $(SERVER_PORT)

# The town server's load figures (bench/ServerBench.cpp): printed, not checked.
server-bench: build-test
	./$(BUILD_DIR)/bench/tolvara_server_bench
