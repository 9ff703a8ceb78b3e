# Two entry points: `make run` builds what the bundled examples need and runs them, `make test`
# builds everything and runs the test suites. Both install missing Debian packages first when
# run as root.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Only the build's own progress lines, not make's "Entering directory" ones.
BUILD = cmake --build $(BUILD_DIR) -j $(JOBS)
QUIET_MAKE = -- --no-print-directory

.PHONY: all deps configure build run test clean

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

clean:
	@rm -rf $(BUILD_DIR)
