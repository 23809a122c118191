# Set-up, build and test on a fresh Debian 12 machine: `make run` and `make test`.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: deps configure build run cli package test test-main test-sanitize bench fuzz format clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Opens the window; extra arguments through ARGS, e.g. ARGS="--service-url http://127.0.0.1:8080".
run: build
	$(BUILD)/bin/idcard-renamer-gui $(ARGS)

# The Debian package of both programs, in $(BUILD); install with `sudo apt install ./$(BUILD)/*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB

# Every test twice: a normal build, then AddressSanitizer + UndefinedBehaviorSanitizer.
test: test-main test-sanitize

test-main: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DIDR_SANITIZE=ON -DIDR_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	scripts/run-benchmarks $(BUILD)

# libFuzzer programs (clang); run one with e.g. build-fuzz/bin/url_decode_fuzz -max_total_time=60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIDR_FUZZ=ON -DIDR_GUI=OFF -DIDR_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
