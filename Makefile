# The two front-door commands are `make run` and `make test`; both install what is missing first.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
# A Node.js installed by scripts/install-deps.sh (when the system's is too old) comes first.
export PATH := $(CURDIR)/.tools/node/bin:$(PATH)
# ccache hits across clones of the repository (CI builds a fresh clone in another folder).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
# Precompiled headers are cacheable only with these.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all deps deps-test client cpp build run test fuzz lint-cpp clean

all: build

deps:
	@bash scripts/install-deps.sh

deps-test:
	@bash scripts/install-deps.sh --test

# The client is one npm project at the top of the tree; it builds into $(BUILD_DIR)/client.
client:
	@bash scripts/build-client.sh $(BUILD_DIR)/client

cpp:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DHALOVARDE_CLIENT_DIR=$(abspath $(BUILD_DIR))/client $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR)

build: deps client cpp

run: build
	@bash scripts/run.sh

test: deps-test client cpp
	@bash scripts/test.sh

# Runs every fuzz target for FUZZ_SECONDS (default 60) in its own clang build (build-fuzz); what it
# finds goes into service/fuzz/corpus/, which `make test` replays.
fuzz: deps-test
	@bash scripts/fuzz.sh

# The C++ naming check (.clang-tidy) over the host's sources, with the build's compile commands
# (written when CMake configures the build). Kept out of `make test`: it takes minutes on a small
# machine.
lint-cpp: deps-test
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DHALOVARDE_CLIENT_DIR=$(abspath $(BUILD_DIR))/client $(CMAKE_FLAGS) >/dev/null
	@run-clang-tidy -quiet -p $(BUILD_DIR) -j $(shell nproc) '$(CURDIR)/host/'

clean:
	rm -rf $(BUILD_DIR)
