# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# The program's entry points, each installing the Debian packages it needs first: debian/control
# names the build's, a target any other. `make help` lists them. The builds' options are in
# CMakePresets.json.

# A recipe fails when any command of a pipe fails, not only the last.
SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
# The builds' own make, started by cmake --build, need not say which folder it enters.
MAKEFLAGS += --no-print-directory

install := scripts/install-deps.sh
OWN_RELEASE := $(shell . /etc/os-release 2>/dev/null && echo $$VERSION_CODENAME)

# The steps of the two tiers, in order.
CHECK_STEPS := test test-one-cpu lint test-clang asan tsan coverage memcheck bench-build
RELEASE_CHECK_STEPS := test-32bit check-offline check-bare-bookworm check-bare-trixie \
                       check-bare-forky check-own-package check-zips reproducible check-arches

# Debian's release architectures other than amd64, each (i386 aside) with the bare release
# whose archive serves it today, in which CI runs it.
ARCHES_trixie := arm64 riscv64 armhf
ARCHES_bookworm := armel
ARCHES_forky := ppc64el s390x loong64
ARCHES := i386 $(ARCHES_trixie) $(ARCHES_bookworm) $(ARCHES_forky)
ifneq ($(ARCH),)
ifeq ($(filter $(ARCH),$(ARCHES)),)
$(error ARCH must be one of: $(ARCHES))
endif
endif

.PHONY: help deps run release-build test test-one-cpu check-cpu-quota fault-injection lint \
        asan tsan test-clang coverage memcheck bench-build bench arch-deps test-arch \
        test-all-arch test-windows test-windows64 test-32bit package check-package \
        package-windows reproducible check release-check check-offline check-bare-bookworm \
        check-bare-trixie check-bare-forky check-own-package check-zips check-arches

help: ## this list, then the steps of the two tiers
	@awk -F ':.*## ' '/^[a-z0-9-]+:.*## / { printf "  %-20s %s\n", $$1, $$2 }' Makefile
	@echo "check runs: $(CHECK_STEPS)" | fold -s -w 100
	@echo "release-check runs: $(RELEASE_CHECK_STEPS)" | fold -s -w 100

deps: ## debian/control's build and test dependencies (the build configures the tests)
	@$(install) --build-deps

# Configuring and building go to build/run.log, so that the report shows alone; a failure shows
# the log whole.
run: deps ## build and run the program
	@mkdir -p build
	@cmake --preset release >build/run.log 2>&1 || { cat build/run.log; exit 1; }
	@cmake --build --preset release --target averaging >>build/run.log 2>&1 || \
	  { cat build/run.log; exit 1; }
	@build/release/averaging

release-build: deps ## the release build of the program and the suite
	cmake --preset release
	cmake --build --preset release

test: release-build ## the whole suite, and why any test skipped
	ctest --preset release
	@scripts/skip-reasons.sh build/release

test-one-cpu: release-build ## the suite with everything it starts on one CPU
	taskset -c 0 ctest --preset release
	@scripts/skip-reasons.sh build/release

check-cpu-quota: release-build ## the report contract under a control group's quota of one CPU
	scripts/cpu-quota.sh build/release/tests/program_tests \
	  --gtest_filter=ProgramTest.EveryRunKeepsTheReportContract

# oneTBB built patched from Debian's source. Where the archive does not serve that source
# (fetch-source.sh exits 2, after apt's line), the patched headers go with Debian's library,
# whose faults the sweeps then excuse, each on gdb's evidence.
# The sweeps' whole output goes to a log, shown whole when a sweep fails; else their outcome
# lines alone.
fault_log := build/onetbb-patched/fault-injection.log
fault-injection: deps ## every fault sweep with its runs per outcome, against oneTBB patched
	source_status=0; \
	onetbb/fetch-source.sh || source_status=$$?; \
	if [ $$source_status -eq 0 ]; then \
	  cmake --preset onetbb-patched; \
	elif [ $$source_status -eq 2 ]; then \
	  echo "fault-injection: no oneTBB source, so the patched headers with Debian's library"; \
	  cmake --preset onetbb-patched -DAVERAGING_PATCHED_ONETBB=headers; \
	else \
	  exit $$source_status; \
	fi
	cmake --build --preset onetbb-patched
	ctest --preset fault-injection >$(fault_log) 2>&1 || { cat $(fault_log); exit 1; }
	grep -E ': [0-9]+ (calls|runs)|right:|% tests passed' $(fault_log)

# Scripts and build files are read at sight: 100 columns at most. The C and C++ sources keep
# to clang-format's limit, the patches to oneTBB's own lines.
wide_checked := scripts onetbb/*.sh bench/*.py Makefile make.sh .ci/run cmake CMakeLists.txt \
                tests/CMakeLists.txt bench/CMakeLists.txt CMakePresets.json debian/rules
lint: ## clang-format, shellcheck, reuse lint, no script line over 100 columns
	$(install) git clang-format shellcheck reuse
	git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror
	git grep -lz -E '^#!.*\b(ba)?sh' -- . | xargs -0 shellcheck -S warning
	reuse lint
	git ls-files -z $(wide_checked) | xargs -0 awk \
	  'length > 100 { print FILENAME ":" FNR ": over 100 columns"; wide = 1 } END { exit wide }'

asan: deps ## the suite under AddressSanitizer, UBSan and LeakSanitizer
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	@scripts/skip-reasons.sh build/asan

# Against Debian's uninstrumented oneTBB a clean run would prove nothing: the programs must load
# the instrumented one that the preset builds.
tsan: deps ## the suite under ThreadSanitizer, three times
	cmake --preset tsan
	cmake --build --preset tsan
	ldd build/tsan/averaging | grep -F '$(CURDIR)/build/onetbb/tsan/install/lib/libtbb.so'
	ldd build/tsan/tests/unit_tests | grep -F '$(CURDIR)/build/onetbb/tsan/install/lib/libtbb.so'
	ctest --preset tsan
	@scripts/skip-reasons.sh build/tsan

test-clang: deps ## the suite built by clang, every warning an error
	$(install) clang
	cmake --preset clang
	cmake --build --preset clang
	ctest --preset clang
	@scripts/skip-reasons.sh build/clang

coverage: deps ## the suite's coverage of src/, failing below 100% of lines or branches
	$(install) gcovr
	cmake --preset coverage
	cmake --build --preset coverage
	find build/coverage -name '*.gcda' -delete
	ctest --preset coverage
	gcovr --root . --filter src/ --print-summary --fail-under-line 100 --fail-under-branch 100 \
	  build/coverage

memcheck: deps ## valgrind on the program, three runs: no errors, nothing lost
	$(install) valgrind
	cmake --preset release
	cmake --build --preset release --target averaging
	for run in 1 2 3; do \
	  valgrind --quiet --error-exitcode=1 --leak-check=full \
	    --show-leak-kinds=definite,indirect,possible \
	    --errors-for-leak-kinds=definite,indirect,possible build/release/averaging; \
	done

BENCH_REPETITIONS ?= 11
BENCH_MIN_TIME ?= 0.2
bench-build: deps ## the benchmarks' release build
	$(install) libbenchmark-dev python3
	cmake --preset bench
	cmake --build --preset bench --target layer_bench averaging onetbb_floor

bench: bench-build ## the layer's and the whole program's benchmarks, as ratios of medians
	build/bench/bench/layer_bench --benchmark_repetitions=$(BENCH_REPETITIONS) \
	  --benchmark_min_time=$(BENCH_MIN_TIME) --benchmark_enable_random_interleaving=true \
	  --benchmark_report_aggregates_only=true --benchmark_out_format=json \
	  --benchmark_out=build/bench/results.json >build/bench/console.txt
	python3 bench/ratios.py build/bench/results.json
	python3 bench/process_bench.py build/bench/averaging build/bench/bench/onetbb_floor

arch-deps: ## ARCH's build and test dependencies, its cross g++ and qemu-user
	$(install) dpkg-dev
	$(install) --build-deps -a $(ARCH)
	$(install) file qemu-user g++-$$(dpkg-architecture -a$(ARCH) -qDEB_HOST_GNU_TYPE)

# The cross preset takes ARCH from the environment, where make puts it when it is given on make's
# command line. i386 runs natively or under qemu, as scripts/i386-execution.sh finds.
test-arch: arch-deps ## ARCH=<one of ARCHES>: the suite for that Debian architecture
ifeq ($(ARCH),i386)
	I386_EXECUTION=$$(scripts/i386-execution.sh) && export I386_EXECUTION && cmake --preset cross
else
	cmake --preset cross
endif
	cmake --build --preset cross
	ctest --preset cross
	@scripts/skip-reasons.sh build/$(ARCH)

test-all-arch: ## the suite for every architecture of ARCHES in turn
	for arch in $(ARCHES); do $(MAKE) --no-print-directory test-arch ARCH=$$arch; done

WINDOWS_PACKAGES := cmake make dpkg-dev file libtbb-dev googletest g++-mingw-w64-i686-posix \
                    g++-mingw-w64-x86-64-posix wine

# Never Wine under qemu: where 32-bit programs do not run, the 64-bit Windows suite runs instead.
test-windows: ## the 32-bit Windows suite under Wine, or built and the 64-bit one run
	$(install) $(WINDOWS_PACKAGES)
	cmake --preset windows
	cmake --build --preset windows
	if [ "$$(scripts/i386-execution.sh)" = native ]; then \
	  $(install) wine32:i386; \
	  scripts/wine-run.sh win32 ctest --preset windows; \
	  scripts/skip-reasons.sh build/windows; \
	else \
	  echo "The 32-bit Windows suite is built, not run: 32-bit programs do not run here"; \
	  $(MAKE) --no-print-directory test-windows64; \
	fi

test-windows64: ## the suite as 64-bit Windows programs under wine64
	$(install) $(WINDOWS_PACKAGES) wine64
	cmake --preset windows64
	cmake --build --preset windows64
	scripts/wine-run.sh win64 ctest --preset windows64
	@scripts/skip-reasons.sh build/windows64

test-32bit: ## i386 Linux and Windows, each way this machine can run them
	$(MAKE) --no-print-directory test-arch ARCH=i386
	$(MAKE) --no-print-directory test-windows
	if [ "$$(scripts/i386-execution.sh)" = native ]; then \
	  $(MAKE) --no-print-directory test-arch ARCH=i386 I386_EXECUTION=emulated; \
	  $(MAKE) --no-print-directory test-windows64; \
	fi

# The packages go to build/packages, with SHA256SUMS listing the .deb and .zip files there.
DEB_ARCH = $(or $(ARCH),$(shell dpkg --print-architecture))
define write_checksums
cd build/packages && sha256sum $$(ls *.deb *.zip 2>/dev/null) >SHA256SUMS
endef

# dpkg-buildpackage writes beside the source tree, so it runs on an export of the tracked files
# in build/debian. With ARCH, the package is cross-built for it, without the suite.
ifeq ($(ARCH),)
package: deps
else
package: arch-deps
package: dpkg_options := -a$(ARCH) -Pcross,nocheck -B
endif
package: ## the source package and the .deb, with the build's log (ARCH=...: cross-built)
	$(install) git
	rm -rf --one-file-system build/debian
	mkdir -p build/debian build/packages
	scripts/export-source.sh build/debian/averaging
	cd build/debian/averaging && dpkg-buildpackage --no-sign $(dpkg_options) 2>&1 | \
	  tee ../averaging_$(DEB_ARCH).build
	mv build/debian/averaging[_-]* build/packages/
	$(write_checksums)

check-package: ## lintian (pedantic, no tag) and blhc on what package made
	$(install) lintian blhc
	scripts/run-lintian.sh build/packages/averaging_*.changes
	blhc build/packages/averaging_*.build

# Every file the zips hold carries the commit's time, not the clock's, so that two builds of one
# commit give byte-identical zips (dh dates the Debian packages by debian/changelog itself). A
# caller's own value wins; outside git there is none, and the zips are dated as built.
zip_epoch := $(or $(SOURCE_DATE_EPOCH),$(shell git log -1 --format=%ct 2>/dev/null))
ifneq ($(zip_epoch),)
package-windows: export SOURCE_DATE_EPOCH := $(zip_epoch)
zip_dating := --timestamp $(zip_epoch)
endif

# CPack zips files in the order the file system lists them: strip-nondeterminism sorts and dates.
package-windows: ## zips of the 32-bit and 64-bit Windows program with their DLLs and notices
	$(install) $(WINDOWS_PACKAGES) strip-nondeterminism
	for preset in windows windows64; do \
	  cmake --preset $$preset >/dev/null; \
	  cmake --build --preset $$preset --target averaging >/dev/null; \
	  (cd build/$$preset && cpack -G ZIP); \
	done
	strip-nondeterminism $(zip_dating) build/packages/*.zip
	$(write_checksums)

# reprotest varies all this machine allows: varying the file order needs FUSE, and varying the
# user and group a second user.
reprotest_variations := -user_group
ifeq ($(wildcard /dev/fuse),)
reprotest_variations := $(reprotest_variations),-fileordering
endif
reprotest_artifacts := build/packages/*.dsc build/packages/*.tar.xz build/packages/*.deb \
                       build/packages/*.zip build/packages/SHA256SUMS

# The oneTBB source is fetched first: a year ahead, under faketime, apt's indexes have expired.
# nocheck: under faketime the fault tests would take libfaketime's writes for the program's.
reproducible: deps ## reprotest: two builds of every package, compared by diffoscope
	$(install) $(WINDOWS_PACKAGES) strip-nondeterminism git quilt reprotest faketime \
	  disorderfs diffoscope-minimal
	rm -rf --one-file-system build/reprotest
	git clone --quiet . build/reprotest/source
	onetbb/fetch-source.sh build/reprotest/source/build/onetbb/source
	reprotest --vary=$(reprotest_variations) --store-dir=build/reprotest/artifacts \
	  -c 'DEB_BUILD_OPTIONS=nocheck make --no-print-directory package package-windows' \
	  build/reprotest/source '$(reprotest_artifacts)'

check: ## what to run before sending a change (`make help` lists its steps)
	scripts/timed-steps.sh $(CHECK_STEPS)

release-check: ## the rest of CI, the README's two commands on bare Debian systems among it
	scripts/timed-steps.sh $(RELEASE_CHECK_STEPS)

check-offline: ## the README's two commands with everything installed: no apt-get, no sudo
	PATH="$(CURDIR)/scripts/offline:$$PATH" bash -eux -c "$$(scripts/readme-commands.sh)"

check-bare-bookworm: ## a bare Debian 12: two commands, sweeps, packages made, judged, installed
	scripts/check-release.sh bookworm

check-bare-trixie: ## a bare Debian 13: two commands, sweeps, packages made, judged, installed
	scripts/check-release.sh trixie

check-bare-forky: ## a bare forky: two commands, sweeps, packages made, judged, installed
	scripts/check-release.sh forky

# The bare system's .deb is the one check-bare-<this machine's release> left in build/bare-*.
bare_deb = build/bare-$(OWN_RELEASE)/averaging_*_$(DEB_ARCH).deb
check-own-package: package ## after check-bare-<this release>: this .deb is byte for byte its one
	cmp build/packages/averaging_*_$(DEB_ARCH).deb $(bare_deb)

check-zips: package-windows ## each Windows zip as a user meets it, in a new Wine prefix
	scripts/check-zips.sh

check-arches: ## each of ARCHES but i386 in a bare release that serves it; arm64's package too
	scripts/check-arches.sh trixie $(ARCHES_trixie)
	scripts/check-arches.sh bookworm $(ARCHES_bookworm)
	scripts/check-arches.sh forky $(ARCHES_forky)
