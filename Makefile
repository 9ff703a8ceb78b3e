# Two entry points: `make run` builds and runs the bundled examples, `make test` builds and
# runs the test suites. Both install missing Debian packages first when run as root.
# The Windows build: `make windows` cross-builds it, `make test-windows` runs its tests and
# checks under wine.
BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= build-windows
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test windows test-windows clean

all: build

deps:
	@./tools/install_deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./tools/run_examples.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

windows:
	@./tools/install_windows_deps.sh $(WINDOWS_BUILD_DIR)/deps
	@cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64-posix.cmake \
		-DPELLMORA_WINDOWS_DEPS_PREFIX=$(abspath $(WINDOWS_BUILD_DIR))/deps/prefix >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The Linux build too: the checks compare the two builds' outputs, and the scanner test reads
# the Linux scanner simulator.
test-windows: build windows
	@./tools/test_windows.sh $(WINDOWS_BUILD_DIR) $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR)
