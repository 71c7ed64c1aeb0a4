# make run  : installs what is missing, builds, starts mvlite2 from its installation folder under Wine
# make test : installs what is missing, builds, runs every test (native sanitizer build and Wine)
BUILD   ?= build
WIN     := $(BUILD)/win32
NAT     := $(BUILD)/native
INSTALL := $(BUILD)/install
JOBS    ?= $(shell nproc)

.PHONY: all deps build build-win32 build-native install run test test-win32 test-native bench clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps build-win32 build-native

build-win32:
	@cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

build-native:
	@cmake -S . -B $(NAT) -DMV_NATIVE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(NAT) -j $(JOBS)

# The installation folder: the programs with the style definitions and data files beside them.
install: build-win32
	@rm -rf $(INSTALL)
	@cmake --install $(WIN) --prefix $(INSTALL) >/dev/null
	@echo "Installed into $(INSTALL)"

run: deps install
	@bash tools/with-display.sh $(INSTALL)/mvlite2.exe

test: build
	@bash tools/run-tests.sh $(WIN) $(NAT)

# Only one side, for a quicker round while working (T=regex picks tests by name).
test-win32: deps build-win32
	@bash tools/run-tests.sh $(WIN) /nonexistent $(if $(T),-R $(T))
test-native: deps build-native
	@cd $(NAT) && ctest --output-on-failure $(if $(T),-R $(T))

# One benchmark, natively and under Wine: make bench B=sheet
bench: deps
	@bash tools/run-bench.sh $(or $(B),sheet)

clean:
	rm -rf $(BUILD)
