# The ./dev commands.

cmd_build() {
  install_linux_tools
  # The window programs embed the pages they find when they are built; without them a program
  # built here would open on a notice that its pages are missing.
  build_pages
  say "building for Linux"
  configure_and_build linux
  build_windows
}

cmd_run() {
  install_linux_tools
  if [ "${1:-}" = "--pages-dev" ]; then
    shift
    run_with_page_server "$@"
    return
  fi
  build_pages
  configure_and_build linux
  exec build/linux/bin/pellisar-launcher "$@"
}

# The launcher of a development build, whose windows show the pages from Vite's server at
# localhost:1420: a change to a page shows at once, without building the program again.
run_with_page_server() {
  ensure_node_modules
  build_pages
  configure_and_build linux-pages-dev --target pellisar-launcher
  node_modules/.bin/vite --config launcher/ui/vite.config.ts --logLevel warn &
  local server=$!
  trap 'kill $server 2>/dev/null' EXIT
  until (exec 3<>/dev/tcp/localhost/1420) 2>/dev/null; do
    kill -0 $server 2>/dev/null || { echo "the page server did not start" >&2; return 1; }
    sleep 0.2
  done
  build/linux-pages-dev/bin/pellisar-launcher "$@"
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

# The real window on a throw-away data root against the demo world (tests/window/demo-world.ts): every
# outside service is played on this machine, so nothing leaves it and nothing of the user's own data is
# touched. Whichever way the window ends, the world stops and the data root goes.
cmd_demo() {
  install_linux_tools
  need_packages openjdk-17-jdk-headless
  build_pages
  configure_and_build linux
  DEMO_HOME=$(mktemp -d -t pellisar-demo-XXXXXX)
  DEMO_WORLD=
  trap end_demo EXIT INT TERM
  say "starting the demo world"
  node_modules/.bin/tsx tests/window/demo-world.ts "$DEMO_HOME/services.json" >"$DEMO_HOME/world.out" 2>&1 &
  DEMO_WORLD=$!
  until grep -qx ready "$DEMO_HOME/world.out" 2>/dev/null; do
    kill -0 "$DEMO_WORLD" 2>/dev/null || { cat "$DEMO_HOME/world.out" >&2; return 1; }
    sleep 0.2
  done
  say "demo data root: $DEMO_HOME (removed when the window closes)"
  HOME=$DEMO_HOME XDG_DATA_HOME=$DEMO_HOME/data XDG_CONFIG_HOME=$DEMO_HOME/config XDG_STATE_HOME=$DEMO_HOME/state \
    PELLISAR_SERVICES=$DEMO_HOME/services.json build/linux/bin/pellisar-launcher "$@"
}

end_demo() {
  trap - EXIT INT TERM
  [ -n "${DEMO_WORLD:-}" ] && kill "$DEMO_WORLD" 2>/dev/null && wait "$DEMO_WORLD" 2>/dev/null
  [ -n "${DEMO_HOME:-}" ] && rm -rf "$DEMO_HOME"
  return 0
}
