# make deps | make run | make test | make web | make bench | make fuzz
BUILD_DIR ?= build
# The second build: the native tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets (clang, for libFuzzer).
SANITIZE_DIR ?= $(BUILD_DIR)-sanitize
JOBS ?= $(shell nproc)

.DEFAULT_GOAL := build

.PHONY: deps web-dist native build sanitize run test web bench fuzz clean

deps:
	@bash tools/deps.sh

# The native build embeds web/dist, so the interface is built first.
web-dist: deps
	@if [ -f web/package.json ]; then cd web && npm run --silent build; fi

native: web-dist
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build: native

sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_C_COMPILER=clang-16 \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DKESTROW_DESKTOP=OFF -DKESTROW_SANITIZE=ON -DKESTROW_FUZZ=ON \
	  -DKESTROW_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting Kestrow under Xvfb."; \
	  GSETTINGS_BACKEND=memory xvfb-run -a $(BUILD_DIR)/kestrow; \
	else \
	  $(BUILD_DIR)/kestrow; \
	fi

test: build sanitize
	@bash tools/test.sh $(BUILD_DIR) $(SANITIZE_DIR)

web: deps
	@cd web && npm run dev

bench: build
	@bash bench/run.sh $(BUILD_DIR)

# Every fuzz target for 10 million runs from its seed corpus.
fuzz: sanitize
	@bash tools/fuzz.sh $(SANITIZE_DIR) long

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) web/dist
