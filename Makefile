# make run: install what is missing, build, and run the show from this folder (beside vartelio.s3m).
# make test: install what is missing, build, and run the whole test suite (every tier).
# make check: build, and run the quick tiers: the native unit and program tests.
# make docs: write the options and keys tables of README.md and docs/ again from show/options.cpp.
# make web: install what is missing, and build the show as a static site into build-web/site.
# make install: build, and install under PREFIX (default /usr/local), into DESTDIR when given.
# make deb: build the Debian package build/vartelio_<version>_amd64.deb (installed under /usr); the
#   package's own files (debian-binary, control.tar.gz) are written under umask 022, whatever the shell's.
# make windows: install what is missing, and cross-build build-win/vartelio-VERSION-win64.zip and the tests.
# make dist: the release from the commit: vartelio-VERSION.tar.gz, the .deb, the Windows zip and
#   SHA256SUMS of the three in build/dist (the packages built as make deb and make windows do).
BUILD ?= build
PREFIX ?= /usr/local
DEB_BUILD ?= $(BUILD)/deb
WEB_BUILD ?= build-web
WIN_BUILD ?= build-win
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# ON makes the product code's warnings errors (CI: WERROR=ON make test, the Windows build included).
WERROR ?= OFF

.PHONY: run test check docs build configure web install deb windows windows-zip dist

run:
	@scripts/deps.sh run
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DVARTELIO_TESTS=OFF -DVARTELIO_BENCH=OFF"
	./$(BUILD)/vartelio

test:
	@scripts/deps.sh test
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DVARTELIO_TESTS=ON -DVARTELIO_BENCH=ON -DVARTELIO_WERROR=$(WERROR)"
	@scripts/run-tests.sh $(BUILD) -j $(JOBS)

check:
	@scripts/deps.sh test
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DVARTELIO_TESTS=ON"
	@scripts/run-tests.sh $(BUILD) -j $(JOBS) -L '^(unit|program)$$'

docs:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vartelio-docs
	./$(BUILD)/vartelio-docs markdown README.md docs/*.md

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

web:
	@scripts/web-deps.sh $(WEB_BUILD)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

install:
	@scripts/deps.sh run
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DCMAKE_INSTALL_PREFIX=$(PREFIX)"
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

deb:
	@scripts/deps.sh run
	@scripts/deps.sh dpkg-dev file
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DVARTELIO_TESTS=OFF -DVARTELIO_BENCH=OFF >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && umask 022 && cpack -G DEB >/dev/null
	cp $(DEB_BUILD)/vartelio_*_amd64.deb $(BUILD)/

windows:
	@scripts/windows-deps.sh $(WIN_BUILD)
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVARTELIO_TESTS=ON -DVARTELIO_BENCH=ON -DVARTELIO_WEB_TESTS=OFF -DVARTELIO_WERROR=$(WERROR) >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)

windows-zip:
	@scripts/windows-deps.sh $(WIN_BUILD)
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS) --target windows_zip

VERSION = $(shell sed -n "s/^project.vartelio VERSION \([^ ]*\).*/\1/p" CMakeLists.txt)
dist:
	@scripts/dist.sh --check
	@$(MAKE) --no-print-directory deb windows-zip
	scripts/dist.sh $(BUILD)/dist $(BUILD)/vartelio_$(VERSION)_amd64.deb $(WIN_BUILD)/vartelio-$(VERSION)-win64.zip
