# make run  : installs what is missing, builds, starts mvlite2 from its installation folder under Wine
# make test : installs what is missing, builds, runs every test (native sanitizer build and Wine)
# make fuzz : builds the fuzz targets with clang and fuzzes each for FUZZ_SECONDS (T=name picks some)
BUILD   ?= build
WIN     := $(BUILD)/win32
WIN64   := $(BUILD)/win64
NAT     := $(BUILD)/native
INSTALL := $(BUILD)/install
JOBS    ?= $(shell nproc)
FUZZ    := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
comma := ,

.PHONY: all deps build build-win32 build-win64 build-wintest build-shipped build-native build-fuzz install run test test-win32 \
        test-native bench bench-aims fuzz check-export clean

# The program ships as 32-bit. A machine that cannot run 32-bit code (some virtual machines) runs the
# Windows tests and the program on the 64-bit build under wine64. Decided when a recipe runs, after deps.
# MV_WIN64=1 takes the 64-bit way on purpose, to check it on a machine that runs both.
HOST_I386 = $(shell bash tools/host-runs-i386.sh && echo yes)
WINTEST   = $(if $(HOST_I386),$(WIN),$(WIN64))

all: build

# Every build is made with Ninja, as unity builds (the sources of a target compiled a few to one unit,
# MV_UNITY=OFF for one source a unit). A build folder configured earlier with another generator is
# made anew. A first configure (CMake trying the compilers, which a loaded machine takes minutes over)
# is a phase that shows CMake's own lines; configuring an existing folder again is quick and quiet.
GEN = -G Ninja
define configure
	@if [ -f $(1)/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' $(1)/CMakeCache.txt; then \
	  rm -rf $(1); fi
	@if [ -f $(1)/CMakeCache.txt ]; then cmake -S . -B $(1) $(GEN) $(2) >/dev/null; \
	else $(PHASE) "configure $(1)"; cmake -S . -B $(1) $(GEN) $(2); $(END); fi
endef
# Every phase's time goes into $(BUILD)/phases.log too; make test prints them all at its end.
export MV_PHASE_LOG := $(abspath $(BUILD))/phases.log
PHASE = . tools/phase.sh; phase_begin
# Ends a phase with the status of the command before it.
END = rc=$$?; phase_end; exit $$rc

deps:
	@mkdir -p $(BUILD); : > $(MV_PHASE_LOG)
	@$(PHASE) "deps"; bash tools/install-deps.sh; $(END)

build: deps build-win32 build-wintest build-native

# The shipped 32-bit programs, optimised with debug information (stripped when installed). Where
# 32-bit code cannot run, only what ships is built: the programs and the help file.
WIN32_TARGETS = $(if $(HOST_I386),all,mvlite2 mvclean2 mv_help)
build-win32:
	$(call configure,$(WIN),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@$(PHASE) "build win32 ($(WIN32_TARGETS))"; cmake --build $(WIN) -j $(JOBS) --target $(WIN32_TARGETS); $(END)

# The 64-bit build the tests run on where 32-bit code cannot: optimised lightly, without debug
# information, which only the shipped build needs.
WIN64_TARGETS = all
build-win64:
	$(call configure,$(WIN64),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG")
	@$(PHASE) "build win64 ($(WIN64_TARGETS))"; cmake --build $(WIN64) -j $(JOBS) --target $(WIN64_TARGETS); $(END)

# The Windows build the tests run on: the shipped 32-bit one where it can run, else the 64-bit one.
build-wintest: deps
	@if ! bash tools/host-runs-i386.sh; then \
	  if [ -n "$${MV_WIN64:-}" ] && [ "$${MV_WIN64}" != 0 ]; then \
	    echo "MV_WIN64 is set: the Windows tests run on the 64-bit build under wine64."; \
	  else echo "This machine cannot run 32-bit code: the Windows tests run on the 64-bit build under wine64."; fi; \
	  $(MAKE) --no-print-directory build-win64; fi

# What ships, and nothing else (no tests, no benchmarks): the programs and the help file, of the build
# that runs here. make install and make run build only these.
SHIPPED = mvlite2 mvclean2 mv_help
build-shipped: deps
	@if bash tools/host-runs-i386.sh; then $(MAKE) --no-print-directory build-win32 WIN32_TARGETS="$(SHIPPED)"; \
	else $(MAKE) --no-print-directory build-win64 WIN64_TARGETS="$(SHIPPED)"; fi

build-native:
	$(call configure,$(NAT),-DMV_NATIVE=ON -DCMAKE_BUILD_TYPE=Debug)
	@$(PHASE) "build native"; cmake --build $(NAT) -j $(JOBS); $(END)

# The fuzz targets as libFuzzer programs: a native build of its own, made with clang.
build-fuzz:
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (tools/install-deps.sh installs it)"; exit 1; }
	@cmake -S . -B $(FUZZ) -DMV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	       -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzz_all

# Every fuzz target (or those of T=name1,name2) for FUZZ_SECONDS each, FUZZ_JOBS at a time.
fuzz: deps build-fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash tools/fuzz.sh $(FUZZ) $(subst $(comma), ,$(T))

# The installation folder: the programs with the style definitions and data files beside them.
install: build-shipped
	@rm -rf $(INSTALL)
	@echo "Installing into $(INSTALL)..."
	@cmake --install $(WINTEST) --prefix $(INSTALL) --strip >/dev/null
	@echo "Installed into $(INSTALL)"

run: deps install
	@echo "Starting $(INSTALL)/mvlite2.exe under Wine (make run returns when its window closes)..."
	@bash tools/with-display.sh $(INSTALL)/mvlite2.exe

test: build
	@bash tools/run-tests.sh $(WINTEST) $(NAT); rc=$$?; echo "== where the time went"; cat $(MV_PHASE_LOG); exit $$rc

# Only one side, for a quicker round while working (T=regex picks tests by name).
test-win32: deps build-win32 build-wintest
	@bash tools/run-tests.sh $(WINTEST) /nonexistent $(if $(T),-R '$(T)')
test-native: deps build-native
	@cd $(NAT) && ctest --output-on-failure $(if $(T),-R '$(T)')

# The HTML and RTF export of a sample sheet as Chromium and LibreOffice show them, as pictures under
# $(BUILD)/export-check to compare by eye with the editor's own (installs both when missing).
check-export: deps
	@bash tools/check-export.sh $(if $(HOST_I386),$(WIN) cmake/mingw-i686.cmake,$(WIN64) cmake/mingw-x86_64.cmake) \
	  $(BUILD)/export-check $(JOBS)

# One benchmark, natively and under Wine: make bench B=sheet
bench: deps
	@bash tools/run-bench.sh $(or $(B),sheet)

# Every aim of the benchmarks over MV_BENCH_RUNS processes (3) per build, pinned to processor
# MV_BENCH_CPU (1): min, median and max of each, met or missed on the median (B=name,... picks some).
bench-aims: deps
	@bash tools/bench-aims.sh $(subst $(comma), ,$(B))

clean:
	rm -rf $(BUILD)
