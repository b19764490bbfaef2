# The two commands a user needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench demo fuzz clean

all: build

deps:
	@bash scripts/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Creates $(BUILD)/Data.db from db/*.sql when it is absent; never overwrites it.
run: build
	@bash scripts/create-db.sh $(BUILD)/Data.db
	@cd $(BUILD) && ./lumbrel $(ARGS)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Rebuilds $(BUILD)/Demo.db (a few hundred items, people and lending rows dated from today)
# and starts Lumbrel on it; Data.db is left alone.
DEMO_DB = $(abspath $(BUILD))/Demo.db
demo: build
	@bash scripts/create-demo-db.sh "$(DEMO_DB)"
	@cd $(BUILD) && ./lumbrel "Provider=SQLite;User ID=Admin;Password=;Data Source=$(DEMO_DB);"

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@bash scripts/run-bench.sh $(BUILD)

# libFuzzer targets with sanitizers, built with clang in their own folder; each runs for
# FUZZ_SECONDS and stops by itself. Fails when a target crashes; not part of `make test`.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

clean:
	@rm -rf $(BUILD)
