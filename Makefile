# The two commands of a fresh machine: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
SKIP_ASAN  ?=
SKIP_FUZZ  ?=
FUZZ_BUILD ?= build-fuzz
# Seconds per fuzz target: `make fuzz` runs each this long; CI's smoke run a few seconds.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 3

.PHONY: all deps deps-run deps-test deps-bench deps-fuzz configure build app run test test-unit test-asan \
  bench fuzz fuzz-build fuzz-smoke clean

all: build

# The system packages of each task (scripts/install-deps says which).
deps:
	@scripts/install-deps all
deps-run:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test
deps-bench:
	@scripts/install-deps bench
deps-fuzz:
	@scripts/install-deps fuzz

# `make run` needs only the application: its packages, and the module and the host built
# in a build folder without tests and benchmarks.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKOLVANE_BUILD_TESTS=OFF -DKOLVANE_BUILD_BENCH=OFF

app: deps-run $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kolvane

run: app
	./$(BUILD)/kolvane

# Tests and benchmarks are switched on in the same build folder the first time they are
# asked for; `make run` afterwards still builds only the application.
configure:
	@grep -qs '^KOLVANE_BUILD_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt && \
	  grep -qs '^KOLVANE_BUILD_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKOLVANE_BUILD_TESTS=ON -DKOLVANE_BUILD_BENCH=ON

build: deps-test configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	scripts/run-tests $(BUILD) $(JOBS)
ifeq ($(SKIP_ASAN),)
	$(MAKE) test-asan
endif
ifeq ($(SKIP_FUZZ),)
	$(MAKE) fuzz-smoke
endif

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKOLVANE_SANITIZE=ON -DKOLVANE_BUILD_BENCH=OFF -DKOLVANE_BUILD_SCREEN_TESTS=OFF

# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps-test $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)

# The parsers under libFuzzer: a clang build of the library with the fuzz targets only.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKOLVANE_FUZZ=ON -DKOLVANE_BUILD_TESTS=OFF -DKOLVANE_BUILD_BENCH=OFF

fuzz-build: deps-fuzz $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# A short run of every target so that they keep building and starting.
fuzz-smoke: fuzz-build
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

bench: deps-bench configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
