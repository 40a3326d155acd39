# make run: install what is missing, build, and run the show from this folder (beside vartelio.s3m).
# make test: install what is missing, build, and run the whole test suite.
# make web: install what is missing, and build the show as a static site into build-web/site.
# make windows: install what is missing, and cross-build build-win/vartelio-win64.zip and the tests.
BUILD ?= build
WEB_BUILD ?= build-web
WIN_BUILD ?= build-win
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build configure web windows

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

web:
	@scripts/web-deps.sh $(WEB_BUILD)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

windows:
	@scripts/windows-deps.sh $(WIN_BUILD)
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVARTELIO_TESTS=ON -DVARTELIO_BENCH=ON -DVARTELIO_WEB_TESTS=OFF >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)
