# What people type. Every target sets the machine up first (scripts/setup does nothing
# when the packages are present), then configures and builds through the CMake presets.
PRESET ?= debug
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

.PHONY: all setup configure build test run server art-sheet bench bench-server fuzz format format-check clean

all: build

setup:
	@./scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# `make run` opens the game; it starts a local game server first when none answers.
run: build
	@./scripts/run-local $(BUILD)

# `make server` runs only the game server on its embedded store.
server: build
	@./$(BUILD)/apps/velotrix-server

# One contact sheet of the 88 cars: build/<preset>/car-sheet.png.
art-sheet: configure
	@cmake --build $(BUILD) --target art-sheet

bench:
	@$(MAKE) --no-print-directory PRESET=release build
	@./scripts/run-bench build/release

# The server under the game's requests beside nginx and raw SQLite, as one table.
bench-server:
	@./scripts/setup-bench
	@$(MAKE) --no-print-directory PRESET=release configure
	@cmake --build build/release -j $(JOBS) --target velotrix-server server-bench
	@./scripts/run-bench-server build/release

# The libFuzzer targets under fuzz/, each for FUZZ_SECONDS, FUZZ_JOBS at a time (clang; the
# packages it needs are installed only for this target).
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1
fuzz:
	@./scripts/setup --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@./scripts/run-fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

clean:
	@rm -rf build
