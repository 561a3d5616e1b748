# The Windows cross-build and its tests under Wine.

WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 xvfb dpkg-dev googletest nlohmann-json3-dev libfmt-dev)

# The dependency prefix is named after its recipe and the compiler, so that a change to either builds a new one.
windows_deps_dir() {
  local key
  key=$( (cat tools/windows-deps.sh cmake/mingw-w64.cmake && x86_64-w64-mingw32-gcc-posix --version) | sha256sum | cut -c1-16)
  echo "$CACHE_DIR/windows-deps-$key"
}

# `apt-get source` needs deb-src entries; they mirror the binary entries the machine already has.
ensure_source_entries() {
  apt-cache showsrc bzip2 2>/dev/null | grep -q '^Package:' && return 0
  say "adding deb-src entries"
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ]; then
    sed -E 's/^Types: deb$/Types: deb-src/' "$sources" | as_root tee /etc/apt/sources.list.d/pellisar-deb-src.sources >/dev/null
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee /etc/apt/sources.list.d/pellisar-deb-src.list >/dev/null
  fi
  as_root apt-get update -qq
}

install_windows_tools() {
  need_packages "${WINDOWS_PACKAGES[@]}"
}

build_windows_deps() {
  local deps
  deps=$(windows_deps_dir)
  [ -d "$deps" ] && return 0
  ensure_source_entries
  say "building the Windows dependencies into $deps (once)"
  local started=$SECONDS
  bash tools/windows-deps.sh "$deps"
  say "Windows dependencies built in $((SECONDS - started)) s"
}

# The folder of the browser view's SDK, the one that holds build/native, or nothing for a build without the view.
# WEBVIEW2_SDK names that folder or the SDK's NuGet package itself, which is unpacked once into the cache: the
# package stays where it is, and may lie on a read-only disk.
view_sdk_folder() {
  local sdk=${WEBVIEW2_SDK:-}
  if [ -z "$sdk" ] || [ -d "$sdk" ]; then
    echo "$sdk"
    return 0
  fi
  if [ ! -f "$sdk" ]; then
    say "WEBVIEW2_SDK names neither a folder nor a package: $sdk"
    return 1
  fi
  local name folder
  name=$(basename "$sdk" .nupkg)
  folder=$CACHE_DIR/webview2/$name-$(sha256sum "$sdk" | cut -c1-16)
  if [ ! -d "$folder" ]; then
    say "unpacking $(basename "$sdk") into $folder (once)"
    mkdir -p "$(dirname "$folder")"
    # Unpacked beside its place and renamed, so that a folder there is always whole; of two builds
    # unpacking at once, the second keeps the first one's.
    local partial
    partial=$(mktemp -d "$folder.partial-XXXXXX")
    if ! unzip -q "$sdk" -d "$partial"; then
      rm -rf "$partial"
      say "WEBVIEW2_SDK is not a readable NuGet package: $sdk"
      return 1
    fi
    mv -T "$partial" "$folder" 2>/dev/null || rm -rf "$partial"
  fi
  echo "$folder"
}

build_windows() {
  install_windows_tools
  build_windows_deps
  say "building for Windows"
  local deps sdk
  deps=$(windows_deps_dir)
  # The browser view is built when WEBVIEW2_SDK names the SDK; a change of it configures anew.
  sdk=$(view_sdk_folder) || return 1
  [ -z "$sdk" ] || say "with the browser view's SDK from $sdk"
  if [ ! -f build/windows/build.ninja ] || ! grep -qx "PELLISAR_WINDOWS_DEPS:PATH=$deps" build/windows/CMakeCache.txt ||
    ! grep -qx "WEBVIEW2_SDK:PATH=$sdk" build/windows/CMakeCache.txt; then
    cmake --preset windows -DPELLISAR_WINDOWS_DEPS:PATH="$deps" -DWEBVIEW2_SDK:PATH="$sdk" \
      -DPELLISAR_EMBED_PAGES="$ROOT/build/linux/tools/pellisar-embed-pages" >/dev/null
  fi
  cmake --build build/windows -j "$JOBS"
}

# Tests run in a Wine prefix of their own, made once and kept in the cache, so that the user's ~/.wine is never
# touched. It is named after the Wine version, since a new Wine rewrites the prefix it finds.
windows_test_prefix() { echo "$CACHE_DIR/wine-prefix-$(dpkg-query -W -f='${Version}' wine64 | tr -c 'a-zA-Z0-9.' -)"; }

# Every test wants a private home, yet known folders come from the registry, not from the environment that the Linux
# tests set, and tests run in parallel. So the test prefix keeps the users' profiles in the folder named by
# PELLISAR_TEST_PROFILES. Wine expands it whenever a program asks for a known folder, so the profile, and the
# application data and desktop folders below it, follow the variable of each process, while the program still asks
# SHGetKnownFolderPath like everywhere else. The alternatives were worse: rewriting the shell folders for each test
# serialises every test that touches them, a fresh prefix per test costs seconds each, and a switch in the program
# itself is one a user could trip over.
PROFILES_KEY='HKLM\Software\Microsoft\Windows NT\CurrentVersion\ProfileList'

prepare_wine_prefix() {
  local prefix
  prefix=$(windows_test_prefix)
  [ -f "$prefix/.pellisar-ready" ] && return 0
  say "creating the Wine prefix for tests"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  (
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot --init >/dev/null 2>&1
    wine reg add "$PROFILES_KEY" /v ProfilesDirectory /t REG_EXPAND_SZ /d '%PELLISAR_TEST_PROFILES%' /f >/dev/null
    wineserver --wait
  )
  touch "$prefix/.pellisar-ready"
}

# The profiles' usual place in the prefix, for a test that sets no home of its own.
default_test_profiles() { echo 'C:\users'; }

run_windows_tests() {
  prepare_wine_prefix
  local status=0 log
  log=$(mktemp)
  # Exported to the tests for the length of this function only.
  local -x WINEPREFIX WINEDEBUG=-all PELLISAR_TEST_PROFILES
  WINEPREFIX=$(windows_test_prefix)
  PELLISAR_TEST_PROFILES=$(default_test_profiles)
  # One X server for the window tests of the whole run: the Wine server below keeps its desktop on the
  # display it first saw, so each test having its own would leave the later ones without one.
  local display_file xvfb_pid
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  until [ -s "$display_file" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; do sleep 0.1; done
  if [ ! -s "$display_file" ]; then
    say "the X server for the Windows window tests did not start"
    return 1
  fi
  local -x DISPLAY
  DISPLAY=:$(cat "$display_file")
  rm -f "$display_file"
  # One server for the whole run, started before the tests, so that parallel first starts never race for it.
  wineserver -p10
  say "unit tests: windows (Wine)"
  (cd build/windows && ctest --output-on-failure -j "$JOBS" -E '^Installer\.') 2>&1 | tee "$log" || status=1
  record_ctest "$log" windows
  # The installer's tests write the one per-user uninstall entry, which every process of a Wine prefix
  # shares, so they take turns.
  (cd build/windows && ctest --output-on-failure -R '^Installer\.') 2>&1 | tee "$log" || status=1
  record_ctest "$log" windows
  if declare -F run_command_tests >/dev/null; then
    say "command tests: windows (Wine)"
    PELLISAR_HEADLESS="wine $ROOT/build/windows/bin/pellisar-launcher-headless.exe" \
      PELLISAR_TEST_JAVA="$ROOT/build/windows/bin/stand_in_game.exe" run_command_tests || status=1
    # The Windows installer's own cases, alone: they too write the one uninstall entry of the prefix.
    PELLISAR_HEADLESS="wine $ROOT/build/windows/bin/pellisar-launcher-headless.exe" \
      PELLISAR_INSTALLER_HEADLESS="wine $ROOT/build/windows/bin/pellisar-installer-headless.exe" \
      run_vitest "installer tests: windows (Wine)" --project commands tests/commands/installer-windows.test.ts || status=1
  fi
  kill "$xvfb_pid"
  return $status
}
