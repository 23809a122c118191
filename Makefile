# Set-up, build and test on a fresh Debian 12 machine: `make run` and `make test`.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: deps configure build run cli test test-main test-sanitize bench demo fuzz format clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Opens the window; extra arguments through ARGS, e.g. ARGS="--service-url http://127.0.0.1:8080".
run: build
	$(BUILD)/bin/idcard-renamer-gui $(ARGS)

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

# Synthetic persons (card photo and portrait each) renamed on this machine by the offline engine:
# no account, nothing sent anywhere. Cards the engine is unsure of are left for a person.
DEMO ?= $(BUILD)/demo
demo: build
	rm -rf $(DEMO)
	/usr/bin/python3 tools/synthetic-cards/make-cards.py $(DEMO)/persons --persons --count 8 --seed 5
	-$(BUILD)/bin/idcard-renamer batch $(DEMO)/persons --engine offline --sur-dir $(DEMO)/sur
	@echo "persons: $(DEMO)/persons   copies: $(DEMO)/sur"

# libFuzzer programs (clang); run one with e.g. build-fuzz/bin/url_decode_fuzz -max_total_time=60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIDR_FUZZ=ON -DIDR_GUI=OFF -DIDR_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
