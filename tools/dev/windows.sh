# The Windows cross-build and its tests under Wine.

build_windows() { :; }
run_windows_tests() { :; }
