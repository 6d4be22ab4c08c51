# The two entry points of a fresh Debian 12 machine: `make run` and `make test`.
# Both install what is missing, configure and build with the CMake presets.

.PHONY: run test build bench fuzz clean

run:
	scripts/install-deps.sh build
	scripts/fetch-assets.sh
	cmake --preset release -DQUILD_BUILD_TESTS=OFF -DQUILD_BUILD_BENCH=OFF
	cmake --build --preset release --target orvikquild olvenpress_v3
	build/release/bin/orvikquild examples/sample.mlproj

test:
	scripts/install-deps.sh build test
	scripts/fetch-assets.sh
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev -j2
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan -j2

bench:
	scripts/install-deps.sh build bench
	cmake --preset release -DQUILD_BUILD_BENCH=ON
	cmake --build --preset release
	scripts/run-bench.sh

fuzz:
	scripts/install-deps.sh build fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz

clean:
	rm -rf build
