# Drives CMake; all real build logic lives in CMakeLists.txt.
BUILD        ?= build
BUILD_SAN    ?= build-sanitize
JOBS         ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G
# Extra CMake settings for both builds (CI asks for line-table debug info).
CMAKE_ARGS   ?=
XVFB := xvfb-run -a -s "-screen 0 1920x1080x24"

.PHONY: run test test-sanitize build build-sanitize deps clean fuzz install install-debug

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-env "$(BUILD)/Animora.app/Contents/Linux/animora" $(ARGS)

# The editor, the player and the thumbnailer with their desktop entries,
# document type and icons, under a prefix they can later move from.
PREFIX       ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# The programs' debug information, for a debugger, under $(PREFIX)/lib/debug.
install-debug: build
	cmake --install $(BUILD) --prefix "$(PREFIX)" --component debug

test: build
	@bash scripts/run-tests $(BUILD) $(JOBS)

$(BUILD_SAN)/build.ninja: | deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DANIMORA_SANITIZE=ON -DANIMORA_BUILD_BENCH=OFF $(CMAKE_ARGS)

# SAN_SCOPE=core: only the tests and fuzz replays of the layers below the
# views (what reads outside data), for a small machine.
SAN_SCOPE    ?= all
ifeq ($(SAN_SCOPE),core)
SAN_TARGET   := --target animora_core_checks
SAN_CTEST    := -L core
endif

build-sanitize: deps $(BUILD_SAN)/build.ninja
	cmake --build $(BUILD_SAN) -j $(JOBS) $(SAN_TARGET)

test-sanitize: build-sanitize
	@bash scripts/run-tests $(BUILD_SAN) $(JOBS) $(SAN_CTEST)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)

# libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# in $(BUILD_FUZZ), and their seed corpora in $(BUILD_FUZZ)/corpora/.
# docs/fuzzing.md says how to run them.
BUILD_FUZZ ?= build-fuzz

$(BUILD_FUZZ)/build.ninja:
	@bash scripts/install-fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DANIMORA_FUZZ=ON -DANIMORA_BUILD_TESTS=OFF -DANIMORA_BUILD_BENCH=OFF

fuzz: deps $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_all
	@bash fuzz/make-corpora $(BUILD_FUZZ)
