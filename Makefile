# Set-up, build and test on a fresh Debian 12 machine: `make run` and `make test`.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
TSAN_BUILD ?= build-thread
FUZZ_BUILD ?= build-fuzz
WIN_ROOT   ?= build-windows
WIN_BUILD  := $(WIN_ROOT)/build
WIN_DEPS   := $(WIN_ROOT)/deps
WIN_QT     := $(WIN_ROOT)/qt
WIN_PACKAGE := $(WIN_ROOT)/package
VERSION    := $(shell sed -n "s/^project.idcard_renamer VERSION \\([0-9.]*\\).*/\\1/p" CMakeLists.txt)
# Wine without a display, in a prefix of its own under the build folder.
WINE_ENV   := LC_ALL=C.UTF-8 WINEPREFIX=$(CURDIR)/$(WIN_ROOT)/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
JOBS       ?= $(shell nproc)
# ccache names files relative to the clone, so another clone of the same commit (CI) reuses them.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
CMAKE_GEN  := -G Ninja $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build run cli package test test-main test-sanitize test-thread bench demo demo-window fuzz format \
  lint clean windows-deps windows windows-test windows-package windows-screenshot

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

# Every test twice: a normal build, then AddressSanitizer + UndefinedBehaviorSanitizer; and the
# tests of the threaded parts (ordered reads, pacer, queue, token cache) under ThreadSanitizer.
test: test-main test-sanitize test-thread

# The test builds fail on any compiler warning, so a warning cannot slip into the tree; the
# benchmarks are built too (not run), so that a change cannot leave them behind.
test-main: configure
	cmake -S . -B $(BUILD) -DIDR_WERROR=ON -DIDR_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DIDR_SANITIZE=ON -DIDR_BENCH=OFF \
	  -DIDR_WERROR=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The workflow and recognition tests under ThreadSanitizer (no window: Qt's own threads are not
# built for it).
test-thread: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DIDR_THREAD_SANITIZER=ON -DIDR_GUI=OFF -DIDR_BENCH=OFF -DIDR_WERROR=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target workflow_tests recognition_tests fake-ocr-server
	cd $(TSAN_BUILD) && for tests in workflow_tests recognition_tests; do \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp \
	    bin/$$tests --gtest_brief=1 || exit 1; \
	done

# Only this target builds the benchmarks (Google Benchmark programs under bench/).
bench: configure
	cmake -S . -B $(BUILD) -DIDR_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	scripts/run-benchmarks $(BUILD)

# Synthetic persons (card photo and portrait each) renamed on this machine by the offline engine:
# no account, nothing sent anywhere. Cards the engine is unsure of are left for a person.
DEMO ?= $(BUILD)/demo
demo: build
	rm -rf $(DEMO)
	/usr/bin/python3 tools/synthetic-cards/make-cards.py $(DEMO)/persons --persons --count 8 --seed 5
	-$(BUILD)/bin/idcard-renamer batch $(DEMO)/persons --engine offline --sur-dir $(DEMO)/sur
	@echo "persons: $(DEMO)/persons   copies: $(DEMO)/sur"
	@echo "in the window: make demo-window"

# The same synthetic persons, listed in the window for a look at them before and after a run.
demo-window: build
	test -d $(DEMO)/persons || /usr/bin/python3 tools/synthetic-cards/make-cards.py $(DEMO)/persons --persons --count 8 --seed 5
	$(BUILD)/bin/idcard-renamer-gui $(DEMO)/persons

# libFuzzer programs (clang); run one with e.g. build-fuzz/bin/url_decode_fuzz -max_total_time=60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIDR_FUZZ=ON -DIDR_GUI=OFF -DIDR_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# 64-bit Windows: the core, the command line and the core's tests, cross-built with MinGW-w64.
# The third-party libraries are built from Debian's sources once per recipe, into a cache outside
# the clone (${XDG_CACHE_HOME:-~/.cache}/idcard-renamer/windows-deps/<recipe hash>) that every
# clone on the machine shares; $(WIN_DEPS) links to it. The Linux packages come first: the
# Windows libraries follow their versions.
# Qt for the window is a second stage with a cache of its own (scripts/build-windows-qt), so a
# change of Qt's options rebuilds Qt alone.
windows-deps: deps
	scripts/install-windows-deps
	scripts/build-windows-deps $(WIN_DEPS)
	scripts/build-windows-qt $(WIN_DEPS) $(WIN_QT)

windows: windows-deps
	cmake -S . -B $(WIN_BUILD) $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DIDR_WINDOWS_DEPS=$(CURDIR)/$(WIN_DEPS)/prefix -DIDR_WINDOWS_QT=$(CURDIR)/$(WIN_QT)/prefix \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DIDR_GUI=ON -DIDR_BENCH=OFF -DIDR_FAKE_OCR_SERVER=$(CURDIR)/$(BUILD)/bin/fake-ocr-server
	nice cmake --build $(WIN_BUILD) -j $(JOBS)

# The core's tests and a command-line batch under Wine, against the Linux stand-in service. The
# window's tests run on Qt's `windows` platform plugin on a virtual X screen (xvfb-run), in a
# prefix whose fonts show Chinese (scripts/wine-prefix); then the window itself is driven by its
# keys over four persons (preview, then apply).
# What is not built for Windows, or left out of the run under Wine, is listed with its reason in
# tests/CMakeLists.txt. A program that hangs is run once more (and only then): under Wine a
# thread that has returned can wait for ever on winpthreads' own lock at its exit, which no living
# thread holds (recognition_tests, 4 times in about 180 runs); its second hang fails the run.
# The setup is installed into a fresh prefix of its own, its window started, and uninstalled.
windows-test: windows-package configure
	cmake --build $(BUILD) -j $(JOBS) --target fake-ocr-server
	$(WINE_ENV) scripts/wine-prefix desktop
	# One Wine server for the whole run, started before the test programs: two programs that
	# start at once each starting a server of their own made one fail at once, without output.
	$(WINE_ENV) wineserver -p60
	cd $(WIN_BUILD) && $(WINE_ENV) ctest --output-on-failure -j $(JOBS) --repeat after-timeout:2
	$(WINE_ENV) scripts/windows-cli-check $(WIN_BUILD)/bin/idcard-renamer.exe $(BUILD)/bin/fake-ocr-server
	$(WINE_ENV) scripts/windows-window-check $(WIN_BUILD)/bin/idcard-renamer-gui.exe \
	  $(BUILD)/bin/fake-ocr-server
	$(WINE_ENV) WINEPREFIX=$(CURDIR)/$(WIN_ROOT)/wine-setup scripts/windows-setup-check \
	  $(WIN_PACKAGE)/idcard-renamer-$(VERSION)-setup.exe

# The setup (64-bit NSIS, per user) and the portable zip, in $(WIN_PACKAGE).
windows-package: windows
	scripts/windows-package $(WIN_BUILD) $(WIN_PACKAGE)

# The window under Wine with Chinese text, as docs/screenshots/window-windows.png.
windows-screenshot: windows
	$(WINE_ENV) scripts/wine-prefix desktop
	$(WINE_ENV) scripts/screenshot-window-windows docs/screenshots $(WIN_BUILD)

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# clang-format --dry-run -Werror over the tree, then clang-tidy (.clang-tidy) over every source
# file the build compiles; LINT_CHANGED_FROM=<commit> limits clang-tidy to the files changed since.
# The benchmarks are configured in, so that clang-tidy sees them as it sees the tests.
lint: configure
	cmake -S . -B $(BUILD) -DIDR_BENCH=ON
	scripts/lint $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN_ROOT)
