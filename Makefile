# make run: install what is missing, build, and run the show from this folder (beside vartelio.s3m).
# make test: install what is missing, build, and run the whole test suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build configure

run:
	@scripts/deps.sh run
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DVARTELIO_TESTS=OFF -DVARTELIO_BENCH=OFF"
	./$(BUILD)/vartelio

test:
	@scripts/deps.sh test
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DVARTELIO_TESTS=ON -DVARTELIO_BENCH=ON"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
