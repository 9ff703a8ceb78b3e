# Two entry points: `make run` builds what the bundled examples need and runs them, `make test`
# builds everything and runs the test suites. Both install missing Debian packages first when
# run as root.
# The Windows build: `make windows` cross-builds it, `make test-windows` runs its tests and
# checks under wine.
BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= build-windows
JOBS ?= $(shell nproc)
# Only the build's own progress lines, not make's "Entering directory" ones.
BUILD = cmake --build $(BUILD_DIR) -j $(JOBS)
QUIET_MAKE = -- --no-print-directory

.PHONY: all deps configure build run test windows test-windows clean

all: build

deps:
	@./tools/install_deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@$(BUILD) $(QUIET_MAKE)

# The examples need the host, the package (with the input-reader library that the SDK loads from
# its folder) and the scanner simulator, not the tests.
run: configure
	@$(BUILD) --target dozeru_host Pellmora dozeru_input_reader x2_simulator $(QUIET_MAKE)
	@./tools/run_examples.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

windows:
	@./tools/install_windows_deps.sh $(WINDOWS_BUILD_DIR)/deps
	@cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64-posix.cmake \
		-DPELLMORA_WINDOWS_DEPS_PREFIX=$(abspath $(WINDOWS_BUILD_DIR))/deps/prefix >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) $(QUIET_MAKE)

# The Linux build too: the checks compare the two builds' outputs, and the scanner test reads
# the Linux scanner simulator.
test-windows: build windows
	@./tools/test_windows.sh $(WINDOWS_BUILD_DIR) $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR)
