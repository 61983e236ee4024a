# Wraps CMake and CTest. `make run` plays the demo game, `make test` runs
# every test; both install the missing Debian packages first. `make install
# PREFIX=...` installs the program, and `make uninstall` removes it again.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
# The web build: WEB_BUILD/node/veltamor.js and WEB_BUILD/web/ (make web).
WEB_BUILD ?= build-web
WEB_OUT := $(abspath $(WEB_BUILD))
# Debian's emscripten finds its JavaScript modules only through NODE_PATH.
EMENV := NODE_PATH=/usr/share/nodejs

.PHONY: all deps webdeps build web run test debug asan tsan bench bench-web fuzz soak clean install uninstall

all: build

deps:
	@scripts/install-deps.sh

# What the web build and its tests need besides (emscripten, chromium, npm
# packages); make run never installs these.
webdeps: deps
	@scripts/install-web-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only what it plays: the program and the demo game.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target veltamor demo
	$(BUILD)/veltamor $(BUILD)/demo.rpg

# Builds only what it installs (the program, the tools, the demo game).
install: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target installables
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	cmake --build $(BUILD) --target uninstall

# The player built with emscripten from the same sources: one set of
# objects linked for node (headless runs) and for the page.
web: webdeps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target demo
	$(EMENV) emcmake cmake -S web -B $(WEB_BUILD)/cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVELTAMOR_WEB_OUT=$(WEB_OUT) -DVELTAMOR_DEMO=$(abspath $(BUILD))/demo.rpg
	$(EMENV) cmake --build $(WEB_BUILD)/cmake -j $(JOBS)

# Every test, the web build's among them.
test: build web
	cmake -S . -B $(BUILD) -DVELTAMOR_WEB_BUILD=$(WEB_OUT)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

debug: deps
	cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-debug -j $(JOBS)

# The test suite under the sanitizers (the benchmarks are left to the
# release build).
asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTAMOR_SANITIZE=ON -DVELTAMOR_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTAMOR_TSAN=ON $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The web player's speed in Chromium against the native build (bench/web.mjs).
bench-web: build web
	node bench/web.mjs $(WEB_OUT) $(abspath $(BUILD))/veltamor

# libFuzzer builds with clang, ASan and UBSan: build-fuzz/fuzz/fuzz_<name>.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELTAMOR_FUZZ=ON -DVELTAMOR_SANITIZE=ON -DVELTAMOR_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target $$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp//')

# The whole-program hostile-game run (fuzz/soak.py) on the sanitizer build of
# the player for MINUTES minutes; failing inputs are kept in soak-out/failures.
# SOAKMODE=play plays, saves, loads and shops from scripts on mutated games
# built from demo/; SOAKMODE=both alternates.
MINUTES ?= 10
SOAKMODE ?= lumps
soak: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTAMOR_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS) --target veltamor veltamor-build demo
	python3 fuzz/soak.py --player build-asan/veltamor --game build-asan/demo.rpg --minutes $(MINUTES) --out soak-out \
	  --mode $(SOAKMODE) --builder build-asan/veltamor-build --source demo

clean:
	rm -rf $(BUILD) $(WEB_BUILD) build-debug build-asan build-tsan build-fuzz
