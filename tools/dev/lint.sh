# Formatters and linters. C++ layering is checked here too: each layer includes only from below.

cpp_sources() { git ls-files -co --exclude-standard -- '*.cpp' '*.hpp' | grep -v '^build/'; }

lint_doubles() {
  ensure_node_modules
  say "checking the service doubles' types"
  node_modules/.bin/tsc -p tests/support/doubles/tsconfig.json
}

lint_cpp() {
  say "checking C++ formatting"
  cpp_sources | xargs clang-format --dry-run --Werror
  say "checking C++ layering"
  check_layers
}

# commands -> core -> config -> libs; libs/base and libs/platform never see the launcher or a window.
check_layers() {
  local failed=0
  forbid() {
    local where=$1 pattern=$2
    if git grep -nE "#include \"($pattern)/" -- "$where" >/tmp/pellisar-layers 2>/dev/null; then
      echo "layering: $where must not include $pattern/" >&2
      cat /tmp/pellisar-layers >&2
      failed=1
    fi
  }
  forbid 'launcher/src/config' 'core|commands|webhost|main'
  forbid 'launcher/src/core' 'commands|webhost|main'
  forbid 'launcher/src/commands' 'main'
  forbid 'libs/base' 'config|core|commands|webhost'
  forbid 'libs/platform' 'config|core|commands|webhost'
  forbid 'installer' 'config|core|commands'
  return $failed
}
