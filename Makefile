# make run  : installs what is missing, builds, starts mvlite2 from its installation folder under Wine
# make test : installs what is missing, builds, runs every test (native sanitizer build and Wine)
BUILD   ?= build
WIN     := $(BUILD)/win32
WIN64   := $(BUILD)/win64
NAT     := $(BUILD)/native
INSTALL := $(BUILD)/install
JOBS    ?= $(shell nproc)

.PHONY: all deps build build-win32 build-win64 build-wintest build-native install run test test-win32 test-native clean

# The program ships as 32-bit. A machine that cannot run 32-bit code (some virtual machines) runs the
# Windows tests and the program on the 64-bit build under wine64. Decided when a recipe runs, after deps.
HOST_I386 = $(shell bash tools/host-runs-i386.sh && echo yes)
WINTEST   = $(if $(HOST_I386),$(WIN),$(WIN64))

all: build

deps:
	@bash tools/install-deps.sh

build: deps build-win32 build-wintest build-native

build-win32:
	@cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

build-win64:
	@cmake -S . -B $(WIN64) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(WIN64) -j $(JOBS)

# The Windows build the tests run on: the shipped 32-bit one where it can run, else the 64-bit one.
build-wintest: deps
	@if ! bash tools/host-runs-i386.sh; then \
	  echo "This machine cannot run 32-bit code: the Windows tests run on the 64-bit build under wine64."; \
	  $(MAKE) --no-print-directory build-win64; fi

build-native:
	@cmake -S . -B $(NAT) -DMV_NATIVE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(NAT) -j $(JOBS)

# The installation folder: the programs with the style definitions and data files beside them.
install: build-win32 build-wintest
	@rm -rf $(INSTALL)
	@cmake --install $(WINTEST) --prefix $(INSTALL) >/dev/null
	@echo "Installed into $(INSTALL)"

run: deps install
	@bash tools/with-display.sh $(INSTALL)/mvlite2.exe

test: build
	@bash tools/run-tests.sh $(WINTEST) $(NAT)

# Only one side, for a quicker round while working (T=regex picks tests by name).
test-win32: deps build-win32 build-wintest
	@bash tools/run-tests.sh $(WINTEST) /nonexistent $(if $(T),-R $(T))
test-native: deps build-native
	@cd $(NAT) && ctest --output-on-failure $(if $(T),-R $(T))

clean:
	rm -rf $(BUILD)
