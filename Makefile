# The two commands of the README, and a few conveniences around them.
#   make test   installs what is missing, configures, builds and runs every test
#   make demo   the same set-up, then transcribes the example recording to MIDI

BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Release
# -noreset: the X server keeps its atoms while no test program is connected (a reset
# between two programs could drop the window-manager atoms a starting program just made).
XVFB := xvfb-run -a -s "-screen 0 1600x1000x24 -noreset"

.PHONY: test demo bootstrap configure build bench model clean format fuzz sanitize tsan

test: build
	cd $(BUILD) && $(XVFB) ctest --output-on-failure --timeout 900 -j $(JOBS)

# Every test built with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan.
# A finding fails its test; tests/sanitizers/ holds the suppressions, each with its reason.
# -O1 with line tables only keeps the build short and the stacks readable.
SANITIZERS := $(CURDIR)/tests/sanitizers
SANITIZE_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DLYRAX_BUILD_BENCH=OFF
sanitize: bootstrap
	cmake -S . -B build-asan $(SANITIZE_CONFIG) -DLYRAX_SANITIZE=address,undefined
	cmake --build build-asan -j $(JOBS)
	cd build-asan && \
	    ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
	    LSAN_OPTIONS=suppressions=$(SANITIZERS)/lsan.supp:print_suppressions=0 \
	    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(SANITIZERS)/ubsan.supp \
	    $(XVFB) ctest --output-on-failure --timeout 1800 -j $(JOBS)

# The tests labelled "threads" (tests/CMakeLists.txt) under ThreadSanitizer, in build-tsan.
tsan: bootstrap
	cmake -S . -B build-tsan $(SANITIZE_CONFIG) -DLYRAX_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && \
	    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(SANITIZERS)/tsan.supp \
	    $(XVFB) ctest --output-on-failure --timeout 1800 -j $(JOBS) -L threads

bootstrap:
	bash scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Transcribes the example drum recording; the MIDI file is written into the build folder.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target lyrax-transcribe
	$(BUILD)/tools/lyrax-transcribe resources/examples/drum-groove.wav $(BUILD)/drum-groove.mid

# Runs every benchmark program once and prints its figures.
bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done; true

# Rebuilds the drum model from scratch: data, training, calibration, export and evaluation
# (hours of CPU; installs the training-only packages itself). See tools/drum-model/README.md.
model:
	tools/drum-model/build

# Builds the fuzz targets of fuzz/ with clang and the sanitizers (installing clang when it
# is missing) and runs each for FUZZ_SECONDS (default 600). See fuzz/README.md.
FUZZ_SECONDS ?= 600
FUZZ_PARALLEL ?= 1
fuzz:
	FUZZ_JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_PARALLEL=$(FUZZ_PARALLEL) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash scripts/fuzz

clean:
	rm -rf $(BUILD) build-asan build-tsan

# Applies .clang-format to our own sources.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
