# What people type. Every target sets the machine up first (scripts/setup does nothing
# when the packages are present), then configures and builds through the CMake presets.
PRESET ?= debug
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

.PHONY: all setup configure build test run server art-sheet bench bench-server fuzz format \
	format-check clean web run-web test-web bench-scale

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

# velotrix-load's players against one instance on SQLite, one on PostgreSQL and groups behind
# the balancer, beside the same transactions from a plain PostgreSQL client, as one table.
bench-scale:
	@./scripts/setup-bench
	@$(MAKE) --no-print-directory PRESET=release configure
	@cmake --build build/release -j $(JOBS) --target velotrix-server velotrix-load pg-reference
	@./scripts/run-bench-scale build/release

# The libFuzzer targets under fuzz/, each for FUZZ_SECONDS, FUZZ_JOBS at a time (clang; the
# packages it needs are installed only for this target).
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1
fuzz:
	@./scripts/setup --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@./scripts/run-fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The browser build (build/web): emscripten and the libraries for the page (scripts/setup-web,
# built once into VELOTRIX_WEB_PREFIX), the pictures and sounds of the desktop build, the
# page. Not part of `make test`: building the libraries takes long on a small machine.
WEB_PREFIX ?= $(or $(VELOTRIX_WEB_PREFIX),$(HOME)/.cache/velotrix-web)
WEB_PORT ?= 8641
web: configure
	@VELOTRIX_WEB_PREFIX=$(WEB_PREFIX) VELOTRIX_WEB_JOBS=$(JOBS) ./scripts/setup-web
	@cmake --build $(BUILD) -j $(JOBS) --target vx_assets velotrix-server
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B build/web -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DVX_WEB_PREFIX=$(WEB_PREFIX) -DVX_WEB_JOBS=$(JOBS) \
	  -DVX_ASSET_DIR=$(abspath $(BUILD))/assets >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build/web -j $(JOBS)
	@for f in velotrix.wasm velotrix.js velotrix.data; do gzip -9 -k -f -n build/web/$$f; done
	@ls -l build/web/velotrix.wasm* build/web/velotrix.js* build/web/velotrix.data*

# Serves the page and the game's paths from one local server (its store in the data folder).
run-web: web
	@mkdir -p $(HOME)/.local/share/velotrix
	@echo "velotrix: open http://127.0.0.1:$(WEB_PORT)/ in a browser (Ctrl-C stops the server)"
	@./$(BUILD)/apps/velotrix-server --listen 127.0.0.1:$(WEB_PORT) --web build/web \
	  --store sqlite:$(HOME)/.local/share/velotrix/web-server.sqlite

# The page in headless Chromium against a fresh local server: plays, checks the server.
test-web: web
	@/usr/bin/python3 tests/web/web_test.py --server ./$(BUILD)/apps/velotrix-server \
	  --page build/web --out build/web/test --game ./$(BUILD)/apps/velotrix

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

clean:
	@rm -rf build
