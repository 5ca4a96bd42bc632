# The two commands of the README: `make run` and `make check`. Everything else is a step of theirs.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: deps configure build run check check-vm check-sanitizers fuzz-smoke fuzz-long bench clean \
	campaign

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The desktop program on the built-in virtual enclosure (a virtual display when there is none).
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD_DIR)/src/app/ririzuv --virtual; \
	else echo "no display: running the console monitor instead (Ctrl-C ends it)"; \
	  $(BUILD_DIR)/src/cli/ririzuvctl --virtual monitor; fi

check: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 120

# The programs on a real Linux kernel: a qemu guest drives the virtual enclosure as a USB disk.
# Installs its own packages first (qemu, nbdkit, busybox), so `make check` stays light.
check-vm:
	@scripts/install-deps --vm
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ririzuvctl ririzuv_enclosure_plugin
	@tests/vm/run-vm-test $(BUILD_DIR)

# ASan+UBSan and TSan over the Qt-free libraries and their tests.
check-sanitizers: deps
	@cmake --preset asan >/dev/null && cmake --build build/asan -j $(JOBS)
	@ctest --test-dir build/asan --output-on-failure -j $(JOBS) --timeout 300
	@cmake --preset tsan >/dev/null && cmake --build build/tsan -j $(JOBS)
	@ctest --test-dir build/tsan --output-on-failure -j $(JOBS) --timeout 300

# Each libFuzzer target for a short while on its seed corpus: a crash fails the run.
fuzz-smoke: deps
	@cmake --preset fuzz >/dev/null && cmake --build build/fuzz -j $(JOBS)
	@for f in build/fuzz/fuzz/fuzz_*; do [ -x "$$f" ] || continue; n=$$(basename $$f); \
	  echo "fuzz: $$f"; mkdir -p build/fuzz/corpus/$$n; \
	  dict=; [ -f fuzz/corpus/$$n.dict ] && dict=-dict=fuzz/corpus/$$n.dict; \
	  "$$f" -max_total_time=20 $$dict build/fuzz/corpus/$$n fuzz/corpus/$$n \
	    >/tmp/$$n.log 2>&1 || { tail -40 /tmp/$$n.log; exit 1; }; done

# The fault campaign: N generated hostile scenarios (seeds SEED, SEED+1, ...) through the monitor
# in simulated time, then a table of what they covered and every invariant that failed, each with
# its seed and a command that reproduces it. PRESET=asan runs it under the sanitizers.
N ?= 1000
SEED ?= 1
campaign: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ririzuv_campaign
	@$(BUILD_DIR)/tests/campaign/ririzuv_campaign --count $(N) --seed $(SEED) --jobs $(JOBS)

# Each libFuzzer target for FUZZ_TIME seconds (default 600), one at a time, on its kept corpus;
# TARGETS="fuzz_a fuzz_b" picks some; MERGE=1 then minimises the kept corpora (named inputs plus
# the fewest finds that reach every edge). Prints executions, exec/s, corpus, coverage and
# findings per target; fails on a finding.
FUZZ_TIME ?= 600
fuzz-long: deps
	@cmake --preset fuzz >/dev/null && cmake --build build/fuzz -j $(JOBS)
	@MERGE=$(MERGE) scripts/fuzz-long $(FUZZ_TIME) $(TARGETS)

bench: build
	@$(BUILD_DIR)/bench/ririzuv_bench

clean:
	rm -rf build
