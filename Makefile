# Front for the CMake build. Each kind of build has a folder of its own under build/.
JOBS ?= $(shell nproc)
# -noreset: the server would otherwise reset whenever its last client leaves, and a test that
# connects while it does so cannot open the display.
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"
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

# The same tests under ThreadSanitizer, but those labelled "tbb": they drive oneTBB's parallel
# loops, which Debian's uninstrumented oneTBB makes report false races; the ASan run covers them.
tsan: deps
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBRISEL_SANITIZE=thread
	cmake --build build/tsan -j $(JOBS)
	setarch "$$(uname -m)" -R $(XVFB) ctest --test-dir build/tsan --output-on-failure -j $(JOBS) -LE tbb

# The demo: brisel-host on the bundled sample result, from a build of its own without tests. Without
# a display it runs under Xvfb, saves a screenshot of its window once the pane has loaded, and
# says where the picture is.
# The target is the hottest line of the sample's hottest function (hotspots::multiplyRows, the
# inner loop at samples/hotspots/main.cpp:49): the view spans the function, selects that line and
# marks it as the target.
RUN_DIR := build/run
RUN_TARGET := main.cpp:49
RUN_ARGS = $(RUN_DIR)/product/samples/hotspots-a --source "$(RUN_TARGET)" --search-dir "$(CURDIR)/samples/hotspots"
RUN_PNG := $(RUN_DIR)/brisel-host.png

run: deps
	cmake -S . -B $(RUN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_SANITIZE= -DBRISEL_BUILD_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target brisel-host hotspots_results
	@if [ -n "$$DISPLAY" ]; then \
	  $(RUN_DIR)/product/brisel-host $(RUN_ARGS); \
	else \
	  echo "No display: running brisel-host under Xvfb"; \
	  rm -f $(RUN_PNG); \
	  rc=0; $(XVFB) $(RUN_DIR)/product/brisel-host $(RUN_ARGS) --screenshot $(RUN_PNG) || rc=$$?; \
	  if [ -f $(RUN_PNG) ]; then echo "Screenshot of the window: $(CURDIR)/$(RUN_PNG)"; fi; \
	  exit $$rc; \
	fi

bench: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBRISEL_BUILD_TESTS=OFF -DBRISEL_BUILD_BENCH=ON
	cmake --build build/release -j $(JOBS)
	@for b in build/release/product/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
