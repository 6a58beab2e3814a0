# Tolvara: `make play` to play, `make test` to run every test.
# Both install what is missing (Debian 12), configure and build first.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
CI_FUZZ_SECONDS ?= 20

.PHONY: play test bench deps configure build test-sanitize fuzz fuzz-build test-fuzz

play: build
	cd $(CURDIR) && ./$(BUILD_DIR)/tolvara

test: build
	$(MAKE) test-sanitize test-fuzz
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD_DIR)/bench/tolvara_bench

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The unit and pixel tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own; any report fails.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVARA_SANITIZE=ON \
		-DTOLVARA_TOOLS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# libFuzzer on the level reader and the picture decoder, FUZZ_SECONDS each.
# New inputs go to $(FUZZ_DIR)/corpus-*, crashes to $(FUZZ_DIR)/crash-*.
# -rss_limit_mb fails any input that makes a run take over 1 GB.
fuzz: fuzz-build
	for target in level picture; do \
		mkdir -p $(FUZZ_DIR)/corpus-$$target && \
		./$(FUZZ_DIR)/tests/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) \
			-rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/ \
			$(FUZZ_DIR)/corpus-$$target tests/fuzz/corpus/$$target || exit 1; \
	done

fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVARA_FUZZ=ON \
		-DTOLVARA_TESTS=OFF -DTOLVARA_TOOLS=OFF \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_level fuzz_picture

# What CI runs of the fuzzers.
test-fuzz:
	$(MAKE) fuzz FUZZ_SECONDS=$(CI_FUZZ_SECONDS)
