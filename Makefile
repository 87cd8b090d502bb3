# Front for the CMake build. Each kind of build has a folder of its own under build/.
JOBS ?= $(shell nproc)
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24"
CMAKE_GEN := -G Ninja

.PHONY: all deps test tsan run bench clean

all: test

deps:
	@bash scripts/install-deps.sh

# The test build: AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
test: deps
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBRISEL_SANITIZE=address
	cmake --build build/asan -j $(JOBS)
	$(XVFB) ctest --test-dir build/asan --output-on-failure -j $(JOBS)

# The same tests under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBRISEL_SANITIZE=thread
	cmake --build build/tsan -j $(JOBS)
	setarch "$$(uname -m)" -R $(XVFB) ctest --test-dir build/tsan --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBRISEL_BUILD_TESTS=OFF -DBRISEL_BUILD_BENCH=ON
	cmake --build build/release -j $(JOBS)
	@for b in build/release/product/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
