# The release: each system's installer beside its payload ZIP, which holds the launcher, and the SHA-256
# sums of all of them, in build/package/.

PACKAGE_DIR=build/package

# The DLLs every Windows has; a program of ours that names any other would not start on a clean machine.
SYSTEM_DLLS=(
  advapi32 bcrypt comctl32 comdlg32 crypt32 dwmapi gdi32 iphlpapi kernel32 msvcrt ntdll ole32 oleaut32 psapi
  rpcrt4 secur32 shcore shell32 shlwapi user32 userenv version wldap32 ws2_32
)

# Fails, naming them, when `program` imports a DLL that is not the system's.
check_system_dlls() {
  local program=$1 foreign=()
  while read -r name; do
    local base=${name,,}
    base=${base%.dll}
    [[ " ${SYSTEM_DLLS[*]} " == *" $base "* ]] || foreign+=("$name")
  done < <(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ {print $3}')
  if [ ${#foreign[@]} -gt 0 ]; then
    say "$(basename "$program") needs DLLs that Windows does not have: ${foreign[*]}"
    return 1
  fi
}

# The installer, stripped, and the payload ZIP with the stripped launcher.
stage_pair() {
  local system=$1 strip=$2 suffix=$3 bin=$4
  local out=$PACKAGE_DIR/$system
  rm -rf "$out"
  mkdir -p "$out/payload"
  "$strip" -o "$out/pellisar-installer$suffix" "$bin/pellisar-installer$suffix"
  "$strip" -o "$out/payload/pellisar-launcher$suffix" "$bin/pellisar-launcher$suffix"
  # A Linux desktop entry names its picture as a file; a Windows program carries its own.
  [ "$system" = windows ] || cp launcher/icons/128x128.png "$out/payload/pellisar-launcher.png"
  (cd "$out/payload" && zip -q -X "../pellisar-launcher-$system.zip" ./*)
  rm -rf "$out/payload"
}

write_sums() {
  local sums
  sums=$(cd "$PACKAGE_DIR" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort | xargs sha256sum)
  echo "$sums" >"$PACKAGE_DIR/SHA256SUMS"
  say "release in $PACKAGE_DIR:"
  cat "$PACKAGE_DIR/SHA256SUMS" >&2
}

# A Windows package without the browser view would install a launcher that shows nothing, so there is none.
require_view_sdk() {
  local sdk
  sdk=$(view_sdk_folder) || return 1
  if [ -z "$sdk" ] || [ ! -f "$sdk/build/native/include/WebView2.h" ]; then
    cat >&2 <<'TEXT'
Packaging for Windows needs the WebView2 SDK, without which the Windows launcher can show no page.
Name its NuGet package, or the folder it is unpacked into (the one holding build/native), in WEBVIEW2_SDK:
  WEBVIEW2_SDK=/path/to/microsoft.web.webview2.nupkg ./dev package
or package the Linux pair alone:
  ./dev package linux
TEXT
    return 1
  fi
}

cmd_package() {
  local which=${1:-all}
  case "$which" in
    all | linux | windows) ;;
    *) echo "usage: ./dev package [all|linux|windows]" >&2; return 2 ;;
  esac
  install_linux_tools
  [ "$which" = linux ] || require_view_sdk || return 1
  build_pages
  say "building for Linux"
  configure_and_build linux
  rm -f "$PACKAGE_DIR/SHA256SUMS"
  if [ "$which" != windows ]; then
    stage_pair linux strip "" build/linux/bin
  fi
  if [ "$which" != linux ]; then
    build_windows
    local program
    for program in pellisar-installer pellisar-launcher; do check_system_dlls "build/windows/bin/$program.exe"; done
    stage_pair windows x86_64-w64-mingw32-strip .exe build/windows/bin
  fi
  write_sums
}
