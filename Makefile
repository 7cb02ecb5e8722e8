# The two commands of the README: `make demo` and `make test`.
SHELL := /bin/bash
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_RELEASE ?= build-release
JOBS ?= $(shell nproc)

.PHONY: all build release demo test deps test-main test-asan test-fuzz fuzz fuzz-cc86 bench clean

all: build

deps:
	@bash tools/install-deps.sh $(BUILD) $(BUILD_ASAN)

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DDOSPC_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# Optimised, without debug information: the DOS programs that go onto a
# product's diskettes (build-release/dos/INSTALL.EXE, UNINSTAL.EXE), the
# Linux builds that dosrun runs (build-release/bin/) and the tools.
release:
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target install_exe uninstall_exe vgaprobe dosrun instkit install_dos uninstall_dos

# The release build fits the sample's diskette images, which dosrun then
# mounts as they are.
demo: release
	@bash examples/demo/run-demo.sh $(BUILD_RELEASE)

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DDOSPC_SANITIZE=ON -DDOSPC_WERROR=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) -LE nosan

test-fuzz:
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DDOSPC_FUZZ=ON -DDOSPC_FUZZ_SECONDS=0
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers
	cd $(BUILD_FUZZ) && ctest --output-on-failure -L fuzz

# Every fuzz target for FUZZ_SECONDS each, side by side (not part of `make test`).
FUZZ_SECONDS ?= 300
fuzz:
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DDOSPC_FUZZ=ON -DDOSPC_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers
	cd $(BUILD_FUZZ) && ctest --output-on-failure -L fuzz -j $(JOBS)

# The 16-bit toolchain's csmith test with many more programs than CI's
# (CSMITH_COUNT, from seed CSMITH_FIRST_SEED).
CSMITH_COUNT ?= 300
fuzz-cc86: build
	cd $(BUILD) && CSMITH_COUNT=$(CSMITH_COUNT) ctest --output-on-failure -R '^cc86\.Csmith$$'

test: deps
	$(MAKE) test-main
	$(MAKE) test-asan
	$(MAKE) test-fuzz

# Each figure against its peer, run in the same command (not part of `make test`);
# fails when a goal is missed.
bench: build
	cmake --build $(BUILD) --target bench_programs
	@bash bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_RELEASE)
