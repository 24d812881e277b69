# Quellmarsh: `make run` plays the tour, `make test` runs every test. Both set up a fresh machine.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all deps build run test asan fuzz bench clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/quellmarsh tour

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Unit tests and scenarios under AddressSanitizer and UndefinedBehaviorSanitizer (clang, which also
# builds the fuzz targets).
asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQM_SANITIZE=ON -DQM_FUZZ=ON -DQM_BENCH=OFF > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# A short run of every fuzz target (after `make asan`), starting from its seed corpus in fuzz/ when it
# has one; what a run finds goes to a scratch folder, so the seeds in the repository stay as they are.
fuzz: asan
	@for f in $(ASAN_BUILD)/fuzz_*; do [ -x "$$f" ] || continue; \
	  seeds="fuzz/$$(basename "$$f")_corpus"; [ -d "$$seeds" ] || seeds=""; scratch=$$(mktemp -d); \
	  "$$f" "$$scratch" $$seeds -runs=20000 -max_len=4096 -timeout=10 || { rm -rf "$$scratch"; exit 1; }; \
	  rm -rf "$$scratch"; done

bench: build
	@./$(BUILD)/quellmarsh_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
