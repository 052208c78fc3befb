# Two entry points for a fresh Debian 12 machine (run as root the first time,
# so that the missing packages can be installed):
#   make run    builds Fernwick and starts it
#   make test   builds and runs the whole test suite, release and sanitizer builds

JOBS ?= $(shell nproc)

.PHONY: all deps build run screenshots test test-release test-asan clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/default/app/fernwick

# Pictures of the window's pages in docs/ (SCALE=2 for 200%).
screenshots: build
	./scripts/screenshots

test-release: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test: test-release test-asan

clean:
	rm -rf build
