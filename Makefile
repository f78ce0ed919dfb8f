# The two commands of the README, and a few conveniences around them.
#   make test   installs what is missing, configures, builds and runs every test
#   make demo   the same set-up, then transcribes the example recording to MIDI

BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Release

.PHONY: test demo bootstrap configure build bench model clean format fuzz tsan sanitize

# -noreset: the X server keeps its atoms while no test program is connected (a reset
# between two programs could drop the window-manager atoms a starting program just made).
test: build
	cd $(BUILD) && xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure --timeout 900 -j $(JOBS)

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

# The suites whose threads race each other, built with ThreadSanitizer (make tsan) or with
# AddressSanitizer and UndefinedBehaviorSanitizer (make sanitize), each in a build folder
# of its own. SANITIZE_SUITES names the test folders to build and run.
SANITIZE_SUITES ?= ara playback
SANITIZE_RUN = xvfb-run -a -s "-screen 0 1600x1000x24" sh -c 'for s in $(SANITIZE_SUITES); do $(1)/tests/lyrax_$${s}_tests || exit 1; done'

tsan: bootstrap
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLYRAX_SANITIZE=thread -DLYRAX_BUILD_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target $(SANITIZE_SUITES:%=lyrax_%_tests)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(call SANITIZE_RUN,build-tsan)

sanitize: bootstrap
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLYRAX_SANITIZE=address,undefined -DLYRAX_BUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS) --target $(SANITIZE_SUITES:%=lyrax_%_tests)
	ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" $(call SANITIZE_RUN,build-asan)

clean:
	rm -rf $(BUILD)

# Applies .clang-format to our own sources.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
