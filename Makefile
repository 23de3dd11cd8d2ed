# Entry points: make demo, make test, make bench, make clean.
# SANITIZE=address,undefined or SANITIZE=thread builds into its own folder.
SANITIZE ?=
comma := ,
BUILD ?= build$(if $(SANITIZE),-$(subst $(comma),-,$(SANITIZE)))
JOBS ?= $(shell nproc)

# The threaded parts (queues, singletons, HTTP, downloads, the bootstrap's
# downloads and stored-module reads, the typed store and its SQLite table,
# cloud save, the exception reporter, the MMKV helper, the log hook and the
# local game server and CDN) under
# ThreadSanitizer, and the player end to end: the demo's two starts, a CDN
# that is absent or drips its answer.
THREADED_TESTS := Loom|Singleton|WebRequest|HttpClient|Download|ModuleDownload|LocalDownloader|Java|StoreUtils|StoreCrash|Sqlite|DataSync|ExceptionManager|MMKV|Log\.|ModuleFiles|GameServer|CdnServer|EndToEnd\.(UpdateIsStoredAtTheFirstStartAndPromotedAtTheSecond|CdnDownOrLateDoesNotDelayTheHandOver)

.PHONY: all deps configure build test test-threads demo bench clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-threads:
	@$(MAKE) --no-print-directory build SANITIZE=thread
	@cd build-thread && ctest --output-on-failure -j $(JOBS) --timeout 600 -R '$(THREADED_TESTS)'

demo: build
	@bash demo/run.sh $(BUILD)

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf build build-*
