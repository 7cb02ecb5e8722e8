# The two commands of the README: `make demo` and `make test`.
SHELL := /bin/bash
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS ?= $(shell nproc)

.PHONY: all build demo test deps test-main test-asan test-fuzz bench clean

all: build

deps:
	@bash tools/install-deps.sh

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DDOSPC_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash examples/demo/run-demo.sh $(BUILD)

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DDOSPC_SANITIZE=ON -DDOSPC_WERROR=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) -LE nosan

test-fuzz:
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DDOSPC_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers
	cd $(BUILD_FUZZ) && ctest --output-on-failure -L fuzz

test: deps
	$(MAKE) test-main
	$(MAKE) test-asan
	$(MAKE) test-fuzz

# Each figure against its peer, run in the same command (not part of `make test`).
bench: build
	cmake --build $(BUILD) --target dcl_bench encode_bench pack_bench
	@status=0; \
	$(BUILD)/bin/dcl_bench || status=1; \
	$(BUILD)/bin/encode_bench || status=1; \
	$(BUILD)/bin/pack_bench $(BUILD)/bin/instkit || status=1; \
	bash bench/install_copy.sh $(BUILD) || status=1; \
	bash bench/locate.sh $(BUILD) || status=1; \
	exit $$status

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
