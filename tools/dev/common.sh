# Shared helpers of ./dev.

say() { printf '\033[1m== %s\033[0m\n' "$*" >&2; }

# Dependency builds and caches live outside the tree, so a clean checkout rebuilds quickly.
CACHE_DIR=${PELLISAR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pellisar}
export CCACHE_DIR=${CCACHE_DIR:-$CACHE_DIR/ccache}
# Paths inside the checkout are hashed relative to it, so that two checkouts of the project share one cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
JOBS=${JOBS:-$(nproc)}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# Installs the Debian packages that are not there yet.
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

LINUX_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libcurl4-openssl-dev libarchive-dev libbrotli-dev libssl-dev libzstd-dev libbz2-dev zlib1g-dev
  nlohmann-json3-dev libfmt-dev libgtest-dev libwebkit2gtk-4.1-dev libx11-dev
  clang-format clang-tidy zip unzip libglib2.0-bin
)

install_linux_tools() {
  need_packages "${LINUX_PACKAGES[@]}"
  # Node may come from elsewhere than Debian; only a machine without it gets Debian's.
  command -v npm >/dev/null || need_packages nodejs npm
}

configure_and_build() {
  local preset=$1
  shift
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$JOBS" "$@"
}
