# make deps | make run | make test | make web | make bench
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.DEFAULT_GOAL := build

.PHONY: deps web-dist native build run test web bench clean

deps:
	@bash tools/deps.sh

# The native build embeds web/dist, so the interface is built first.
web-dist: deps
	@if [ -f web/package.json ]; then cd web && npm run --silent build; fi

native: web-dist
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build: native

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting Kestrow under Xvfb."; \
	  GSETTINGS_BACKEND=memory xvfb-run -a $(BUILD_DIR)/kestrow; \
	else \
	  $(BUILD_DIR)/kestrow; \
	fi

test: build
	@bash tools/test.sh $(BUILD_DIR)

web: deps
	@cd web && npm run dev

bench: build
	@bash bench/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) web/dist
