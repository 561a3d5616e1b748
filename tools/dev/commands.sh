# The ./dev commands.

cmd_build() {
  install_linux_tools
  say "building for Linux"
  configure_and_build linux
  build_windows
}

cmd_run() {
  install_linux_tools
  build_pages
  configure_and_build linux
  exec build/linux/bin/pellisar-launcher "$@"
}

cmd_test() {
  install_linux_tools
  install_test_tools
  cmd_lint
  build_pages
  say "building for Linux"
  configure_and_build linux
  say "building for Linux with sanitizers"
  configure_and_build linux-sanitize
  build_windows
  run_test_layers
}

cmd_lint() {
  install_linux_tools
  lint_cpp
  lint_doubles
  lint_pages
}

cmd_demo() { echo "demo: not yet available" >&2; exit 1; }
cmd_package() { echo "package: not yet available" >&2; exit 1; }
