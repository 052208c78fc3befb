# Two entry points for a fresh Debian 12 machine (run as root the first time,
# so that the missing packages can be installed):
#   make run    builds Fernwick and starts it
#   make package  builds a Debian package of it (build/package/fernwick_*.deb)
#   make package-win64  builds the Windows installer (build/win64/fernwick-*-setup.exe)
#   make test   builds and runs the whole test suite: release, AddressSanitizer and
#               ThreadSanitizer builds, and the Windows build (MinGW-w64 cross
#               build of both programs, Qt included, tests under Wine)

JOBS ?= $(shell nproc)

.PHONY: all deps build run package package-win64 screenshots test test-release test-asan test-tsan test-win64 clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/default/app/fernwick

# A Debian package, build/package/fernwick_VERSION-1_ARCH.deb, of the release build
# (ctest's Package test holds it to lintian).
package: build
	cpack --config build/default/CPackConfig.cmake -B build/package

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

# ThreadSanitizer: the walk's pump, the name sort's threads, the tests' own.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# Qt for the Windows window is cross-built once into /var/cache/fernwick
# (scripts/build-qt-win64; about 40 minutes of CPU time) and taken from there.
# The Wine prefix lives in build/win64/wineprefix and is made by the first test;
# its wineserver is ended afterwards, whatever the tests answered.
test-win64: deps
	./scripts/build-qt-win64 >/dev/null
	cmake --preset win64
	cmake --build --preset win64 -j $(JOBS)
	ctest --preset win64 -j $(JOBS); status=$$?; \
	    cmake/wine-run "$(CURDIR)/build/win64/wineprefix" --stop; exit $$status

# The Windows installer, build/win64/fernwick-VERSION-setup.exe: the win64 build
# installed into build/win64/stage, packed by makensis (cmake/WindowsInstaller.cmake).
package-win64: deps
	./scripts/build-qt-win64 >/dev/null
	cmake --preset win64
	cmake --build --preset win64 -j $(JOBS)
	cmake --build --preset win64 --target package-win64

test: test-release test-asan test-tsan test-win64

clean:
	rm -rf build
